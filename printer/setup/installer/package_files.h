// The package's files: the copy list, and the rules by which each file reaches the system
// folder (a file already there is replaced only by a newer one, at the next restart).
#pragma once

#include "installer_state.h"

// One row of the copy list: the files of the install folder that match the pattern go to the
// system folder (or its Drivers folder) under a fixed name or under their own name with the last
// letter given; they are compared by version (then date) or by date only.
struct CopyRule {
    LPCSTR pattern;
    LPCSTR subfolder;  // "" or "Drivers\\"
    LPCSTR targetName; // null: the file's own name, upper case, with lastLetter last
    CHAR lastLetter;
    BOOL byVersion;
};
extern const CopyRule kCopyList[6];

// The target name of a found file by its rule (upper case); FALSE when it does not fit.
BOOL TargetNameFor(const CopyRule *rule, LPCSTR foundName, LPSTR target, int room);

// The target name up to its first ".", then "." and the first three-digit upper-case hexadecimal
// number from 000 that no file of the folder has ("VKWPMX00.000"); FALSE when all 4096 are taken.
BOOL MakeTempTargetName(LPCSTR folder, LPCSTR targetName, LPSTR temporary, int room);

// 1 when the new file is newer than the old one, 0 when it is not, -1 when they cannot be
// compared (a file missing, or by version a file without version block): by version the 64-bit
// file versions, equal ones by date; by date a strictly later last-write time.
int CompareFileVersions(LPCSTR newFile, LPCSTR oldFile, BOOL byVersion);

// Among the moves noted for the next restart (the strings of the Session Manager's
// PendingFileRenameOperations, in pairs: the file, then "" to delete it or its new name, each
// name after "\??\" and a new name that may replace after "!"), the file the last move to
// target brings there. TRUE with its name in waiting (without "\??\"); FALSE when no move to
// target is noted or the name does not fit.
BOOL FindWaitingReplacement(LPCSTR list, DWORD size, LPCSTR target, LPSTR waiting, int room);

// As CompareFileVersions with the file that target will be after the next restart: the
// installed one and, when an earlier run left a replacement waiting for the restart, that one
// too; the new file must be newer than both. -1 also when the list of waiting moves cannot be
// read.
int CompareWithInstalled(LPCSTR newFile, LPCSTR target, BOOL byVersion);
