// LZ32 as the installer uses it: LZOpenFileA of a compressed source and of a new target,
// LZCopy, LZClose. The compressed files are made by our own compressor (lz_compress.h), so
// these tests also show that what it writes is what LZ32 reads.
#include "conformance.h"

#include <lzexpand.h>

#include <cstring>
#include <string>
#include <vector>

#include "lz_compress.h"

using conformance::ScratchFolder;
using conformance::WText;

namespace {

// Writes a source file, runs it through LZ32 with Expand, and compares both the count and the
// target's bytes with the data it started from. Sources are either packed by CompressLz or plain,
// and Sample gives the same data on each run. Expand returns a negative LZ error from an open that
// failed in place of the byte count, so one comparison covers opening and copying. The last two
// tests call LZOpenFileA directly, for a missing source and for the length of names.
std::string Path(const char *name) {
    return conformance::Utf8(ScratchFolder()) + "\\" + name;
}

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    CHECK(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CHECK_EQ(written, bytes.size());
    CloseHandle(file);
}

// A file that cannot be opened reads as empty, so the result alone does not tell a missing file
// from an empty one.
std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::vector<uint8_t> bytes;
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    uint8_t buffer[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, so the count has to be tested along
    // with the result.
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    CloseHandle(file);
    return bytes;
}

// Copies source to target through LZ32; LZCopy's result.
LONG Expand(const std::string &source, const std::string &target) {
    OFSTRUCT of;
    // LZOpenFileA takes a pointer to writable characters, so it gets copies of the const names.
    std::string in = source, out = target;
    INT from = LZOpenFileA(in.data(), &of, OF_READ);
    // LZ32 handles are 0 or more; negative values are error codes and must not go to LZCopy or
    // LZClose.
    if (from < 0) {
        return from;
    }
    INT to = LZOpenFileA(out.data(), &of, OF_CREATE);
    if (to < 0) {
        // The source is already open here and would stay open if only the error were returned.
        LZClose(from);
        return to;
    }
    LONG copied = LZCopy(from, to);
    LZClose(from);
    LZClose(to);
    return copied;
}

// Text with repeats near and far, runs longer than one reference, and every byte value.
std::vector<uint8_t> Sample(size_t size) {
    std::vector<uint8_t> data;
    uint32_t seed = 12345;
    while (data.size() < size) {
        // The fixed seed and the wraparound of unsigned arithmetic repeat the same sequence each
        // time. The choice below uses bits 16 and 17, because the lowest bits of such a generator
        // repeat after a few steps.
        seed = seed * 1103515245u + 12345u;
        switch ((seed >> 16) % 4) {
        case 0:
            for (const char *p = "VORTA YV Printer Port "; *p; ++p) {
                data.push_back(static_cast<uint8_t>(*p));
            }
            break;
        case 1:
            data.insert(data.end(), 40, static_cast<uint8_t>(seed >> 24));
            break;
        case 2:
            for (int i = 0; i < 16; ++i) {
                // The 16 values lie 17 apart, from 0 to 255, and are shifted by an offset from the
                // seed; the cast wraps them into a byte.
                data.push_back(static_cast<uint8_t>(i * 17 + (seed >> 8)));
            }
            break;
        default:
            if (data.size() > 5000) {
                data.insert(data.end(), data.end() - 4000, data.end() - 3950);
            }
        }
    }
    // The last piece may run past the size: 1990 bytes and a run of 40 make 2030, cut here to
    // 2000.
    data.resize(size);
    return data;
}

} // namespace

CONFORMANCE_TEST(Lz, CompressedFilesExpandToTheirOriginalBytes) {
    struct Case {
        const char *name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"EMPTY.DA_", {}},
        {"BLANKS.TX_", std::vector<uint8_t>(300, ' ')}, // references into the window's first fill
        {"SHORT.TX_", {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'c'}},
        {"LARGE.DL_", Sample(150000)},
    };
    for (const Case &c : cases) {
        conformance::Context context(c.name);
        WriteBytes(Path(c.name), lz_testing::CompressLz(c.data, 'L'));
        // All cases write to the same target, so the 9 bytes of SHORT.TX_ must fully replace the
        // 300 blanks before them.
        std::string target = Path("EXPANDED.OUT");
        // LZCopy returns the number of bytes written after expansion, not the size of the packed
        // source.
        CHECK_EQ(Expand(Path(c.name), target), c.data.size());
        CHECK(ReadBytes(target) == c.data);
    }
}

CONFORMANCE_TEST(Lz, APlainFileIsCopiedAsItIs) {
    std::vector<uint8_t> data = Sample(5000);
    WriteBytes(Path("PLAIN.DLL"), data);
    CHECK_EQ(Expand(Path("PLAIN.DLL"), Path("COPY.DLL")), data.size());
    CHECK(ReadBytes(Path("COPY.DLL")) == data);
}

CONFORMANCE_TEST(Lz, AnExistingTargetIsReplaced) {
    // (Whether the copy takes the source's time differs between Windows and wine; see README.md.)
    std::vector<uint8_t> data = Sample(2000);
    WriteBytes(Path("REPLACE.SY_"), lz_testing::CompressLz(data, 'S'));
    // Longer than the 2000 bytes that replace it, so a target that was not cut would still end in
    // x's.
    WriteBytes(Path("REPLACE.SYS"), std::vector<uint8_t>(3000, 'x'));
    CHECK_EQ(Expand(Path("REPLACE.SY_"), Path("REPLACE.SYS")), data.size());
    CHECK(ReadBytes(Path("REPLACE.SYS")) == data);
}

CONFORMANCE_TEST(Lz, AMissingSourceIsRefusedWithItsReason) {
    OFSTRUCT of;
    std::string missing = Path("MISSING.DL_");
    CHECK(LZOpenFileA(missing.data(), &of, OF_READ) < 0);
    // The return value is only a negative LZ code; the system's reason is in the OFSTRUCT.
    CHECK_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
}

CONFORMANCE_TEST(Lz, AFullNameOfOfsMaxPathNameCharactersOrMoreIsRefused) {
    // The name is held in the OFSTRUCT, terminator included.
    std::string scratch = conformance::Utf8(ScratchFolder());
    // The longest name that fits with its terminator, the first that does not, and one well
    // beyond.
    for (size_t length : {size_t(OFS_MAXPATHNAME - 1), size_t(OFS_MAXPATHNAME), size_t(150)}) {
        conformance::Context context("full name of " + std::to_string(length) + " characters");
        // The 7 is the backslash before the folder plus the six characters of "\F.TXT". With a
        // scratch path of 20 characters and a length of 127 the folder gets 100 d's: 20 + 1 + 100
        // + 6. The scratch path has to be shorter than length - 7, or the subtraction wraps.
        std::string file = conformance::Utf8(conformance::MakeFolder(
                               std::string(length - scratch.size() - 7, 'd').c_str())) +
                           "\\F.TXT";
        REQUIRE(file.size() == length);
        WriteBytes(file, {1, 2, 3});
        OFSTRUCT of;
        // Cleared so that nothing left on the stack can pass for an answer from the call.
        std::memset(&of, 0, sizeof(of));
        SetLastError(0);
        INT handle = LZOpenFileA(&file[0], &of, OF_READ);
        if (length < OFS_MAXPATHNAME) {
            CHECK(handle >= 0);
            CHECK(std::strcmp(of.szPathName, file.c_str()) == 0);
        } else {
            CHECK_EQ(handle, LZERROR_BADINHANDLE);
            CHECK_EQ(GetLastError(), ERROR_INVALID_DATA);
            CHECK_EQ(of.nErrCode, ERROR_INVALID_DATA);
        }
        if (handle >= 0) {
            LZClose(handle);
        }
        if (length < OFS_MAXPATHNAME) {
            continue;
        }
        // The short form of the same name opens the file.
        char shortName[MAX_PATH];
        DWORD shortLength = GetShortPathNameA(file.c_str(), shortName, MAX_PATH);
        // The short name must itself be under the limit, or the next open would be refused for the
        // same reason.
        REQUIRE(shortLength > 0 && shortLength < OFS_MAXPATHNAME);
        handle = LZOpenFileA(shortName, &of, OF_READ);
        CHECK(handle >= 0);
        if (handle >= 0) {
            LZClose(handle);
        }
    }
    // It is the full name that counts, not how it was written.
    std::string roundabout = scratch;
    // Each round goes up one folder and back down, so the text grows while the full name stays the
    // scratch folder's. This needs Area() to be that folder's own last part.
    while (roundabout.size() < 140) {
        roundabout += "\\..\\" + std::string(conformance::Area());
    }
    roundabout += "\\SHORT.TXT";
    // Written under the direct name and opened under the long one, so success shows that both lead
    // to the same file.
    WriteBytes(Path("SHORT.TXT"), {4, 5});
    OFSTRUCT of;
    INT handle = LZOpenFileA(&roundabout[0], &of, OF_READ);
    CHECK(handle >= 0);
    if (handle >= 0) {
        LZClose(handle);
    }
}
