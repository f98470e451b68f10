// Files on the simulated drive C: and devices reached through \\.\ names or DOS device names.
// Creating, writing and deleting files is checked against the caller (file_security.h); opens of
// one file are checked against each other's share modes, as Windows does.
#include "file_handles.h"
#include "file_security.h"
#include "handle_table.h"
#include "sim_devices.h"
#include "sim_paths.h"
#include "text.h"

#include <winapi_sim_security.h>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace winapi_internal;

namespace {

// The opens of each file in this process, for the sharing checks: the access each handle was
// opened for and what it lets others do.
struct FileOpen {
    // Data access only: an open for DELETE alone has both false.
    bool read, write;
    DWORD share;
};
// Guards OpenFiles(). It is not recursive and the FileObject destructor takes it, so a thread
// holding it must not drop the last reference to a FileObject.
std::mutex sharingLock;
// Maps the host path's text to the opens on it, each under the address of its FileObject. Two
// handles on one file are thus two entries under one key.
std::map<std::string, std::map<const void *, FileOpen>> &OpenFiles() {
    static std::map<std::string, std::map<const void *, FileOpen>> files;
    return files;
}

// Owns the descriptor and the entry in OpenFiles(); both go with the last reference. A call that
// holds the pointer from FindHandle therefore keeps the descriptor open until it returns, even if
// the handle is closed meanwhile.
struct FileObject : KernelObject {
    int fd = -1;
    bool writes = false;
    std::string sharingKey;
    ~FileObject() override {
        if (fd >= 0)
            close(fd);
        std::lock_guard<std::mutex> guard(sharingLock);
        // Only this object's entry goes, so other handles on the file keep their share modes in
        // force. The path's own entry is dropped with its last open, which keeps the map from
        // growing.
        auto it = OpenFiles().find(sharingKey);
        if (it != OpenFiles().end()) {
            it->second.erase(this);
            if (it->second.empty())
                OpenFiles().erase(it);
        }
    }
};

// Reduces an access mask to the two questions the sharing check asks. GENERIC_READ with 0x0004
// (append) counts as reading and writing, and GENERIC_ALL as both by itself.
FileOpen OpenOf(DWORD access, DWORD share) {
    const DWORD readData = 0x0001, writeData = 0x0002, appendData = 0x0004;
    bool all = access & GENERIC_ALL;
    return {all || (access & (GENERIC_READ | readData)) != 0,
            all || (access & (GENERIC_WRITE | writeData | appendData)) != 0, share};
}

// Whether a new open conflicts with the handles already open on the file (sharingLock held).
bool SharingConflict(const std::string &key, const FileOpen &wanted) {
    auto it = OpenFiles().find(key);
    if (it == OpenFiles().end())
        return false;
    for (const auto &entry : it->second) {
        const FileOpen &open = entry.second;
        // The test runs both ways: each side's access has to be allowed by the other's share mode.
        // With a reader open that shares only reading, a new open for writing fails on the second
        // line, whatever it shares itself. FILE_SHARE_DELETE plays no part here;
        // FileHeldAgainstDeletion looks at it.
        if ((wanted.read && !(open.share & FILE_SHARE_READ)) ||
            (wanted.write && !(open.share & FILE_SHARE_WRITE)) ||
            (open.read && !(wanted.share & FILE_SHARE_READ)) ||
            (open.write && !(wanted.share & FILE_SHARE_WRITE)))
            return true;
    }
    return false;
}

// Pairs one device Open with one Close, made when the last reference goes. The destructor follows
// the pointer unchecked, so device has to be set right after construction.
struct DeviceObject : KernelObject {
    std::shared_ptr<winapi_sim::SimDevice> device;
    ~DeviceObject() override { device->Close(); }
};

// Guards the log of opens. OpenFile takes it while holding sharingLock, so code that needs both
// has to take them in that order.
std::mutex opensLock;
// Grows by one record for each successful file open until ClearFileOpens; opens of devices are not
// logged.
std::vector<winapi_sim::FileOpenRecord> &Opens() {
    static std::vector<winapi_sim::FileOpenRecord> opens;
    return opens;
}

// Callers pass errno at once, before another library call can overwrite it. Codes without a case
// of their own become ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int e) {
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
        return ERROR_WRITE_FAULT;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// "\\.\NAME" and bare DOS device names ("LPT1:", "COM2") name devices.
bool DeviceName(std::u16string_view path, std::u16string *name) {
    // "\\.\LPT1" gives "LPT1" without asking whether such a device exists; OpenDevice reports an
    // unknown one. The bare prefix has no name after it and is turned down by the separator test
    // below.
    if (path.size() > 4 && path.substr(0, 4) == u"\\\\.\\") {
        *name = std::u16string(path.substr(4));
        return true;
    }
    if (path.find_first_of(u"\\/") != std::u16string_view::npos)
        return false;
    std::u16string target;
    // A bare name counts as a device only if it resolves now; otherwise CreateFileW treats it as a
    // file name. The target is looked up again in OpenDevice.
    if (!FirstDosTarget(path, &target))
        return false;
    *name = std::u16string(path);
    return true;
}

HANDLE OpenDevice(const std::u16string &name, DWORD access) {
    std::u16string target;
    if (!FirstDosTarget(name, &target)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::shared_ptr<winapi_sim::SimDevice> device = DeviceAt(target);
    if (!device) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // No error is set here; the device's Open has to leave one for the caller.
    if (!device->Open(access))
        return INVALID_HANDLE_VALUE;
    // Created only after Open has succeeded, as its destructor calls Close.
    auto object = std::make_shared<DeviceObject>();
    object->device = device;
    return AddHandle(object);
}

// Maps the name to a host path, checks rights and then sharing, and only then calls open(), which
// may create or cut the file. A refusal by either check thus leaves the drive unchanged.
HANDLE OpenFile(std::u16string_view path, DWORD access, DWORD share, DWORD disposition) {
    std::u16string full(path);
    // The length test guards full[1]. A name such as "report.txt" is looked for in the system
    // directory, and the result also serves MayChangeFile, which expects an absolute path.
    if (!(full.size() >= 2 && full[1] == u':'))
        full = std::u16string(kSystemDirectory) + u"\\" + full; // the spooler's current folder
    std::optional<HostPathResult> host = MapWindowsPath(full);
    if (!host) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!host->parentExists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::error_code ec;
    bool existed = fs::exists(host->path, ec);
    // The host would open a folder for reading without complaint, so it has to be refused here.
    if (existed && fs::is_directory(host->path, ec)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Creating or truncating changes the drive whatever access was asked for. OPEN_ALWAYS counts
    // only when the file is missing, because only then does it create one.
    bool changes = (access & (GENERIC_WRITE | GENERIC_ALL | DELETE)) != 0 || disposition == CREATE_NEW ||
                   disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING ||
                   (disposition == OPEN_ALWAYS && !existed);
    if (changes && !MayChangeFile(full))
        return INVALID_HANDLE_VALUE;
    int flags = O_CLOEXEC;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
        flags |= O_RDWR;
    else if (access & GENERIC_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    switch (disposition) {
    case CREATE_NEW:
        // O_EXCL makes the host itself refuse an existing file, even one that appeared after the
        // exists() test above; EEXIST then becomes ERROR_FILE_EXISTS.
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    // Without O_CREAT a missing file fails with ENOENT, reported as ERROR_FILE_NOT_FOUND.
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Sharing is checked before the open, which may already cut the file.
    std::lock_guard<std::mutex> sharing(sharingLock);
    // The lock is held from here until the open is entered in OpenFiles(), so two threads cannot
    // both pass the check with modes that conflict.
    FileOpen wanted = OpenOf(access, share);
    std::string key = host->path.string();
    // A path may still have entries from handles whose file was deleted under FILE_SHARE_DELETE.
    // They belong to the old file, so they do not count against a new one.
    if (existed && SharingConflict(key, wanted)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    int fd = open(host->path.c_str(), flags, 0644);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // Only a file this call found missing gets the caller as its owner; opening an existing one
    // leaves its record alone.
    if (!existed)
        RecordFileOwner(host->path);
    {
        std::lock_guard<std::mutex> guard(opensLock);
        // Logs the name as the caller gave it, before the system directory was added.
        Opens().push_back({std::u16string(path), winapi_sim::ImpersonatingClient(), !existed});
    }
    auto object = std::make_shared<FileObject>();
    object->fd = fd;
    object->writes = wanted.write;
    object->sharingKey = key;
    OpenFiles()[key][object.get()] = wanted;
    // Windows reports an existing file for the dispositions that may create one.
    SetLastError(
        (existed && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS)) ? ERROR_ALREADY_EXISTS : 0);
    return AddHandle(object);
}

} // namespace

namespace winapi_sim {

// Returns a copy made under the lock, so the caller can go through it while other threads open
// files.
std::vector<FileOpenRecord> FileOpens() {
    std::lock_guard<std::mutex> guard(opensLock);
    return Opens();
}

// Empties only the log; open handles and their share modes stay as they are.
void ClearFileOpens() {
    std::lock_guard<std::mutex> guard(opensLock);
    Opens().clear();
}

} // namespace winapi_sim

namespace winapi_internal {

// The device behind a handle, or null (ERROR_INVALID_HANDLE, or ERROR_INVALID_FUNCTION for a file).
std::shared_ptr<winapi_sim::SimDevice> DeviceOfHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> object = FindHandle(handle);
    if (!object)
        return nullptr;
    auto device = std::dynamic_pointer_cast<DeviceObject>(object);
    if (!device) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return nullptr;
    }
    // The result keeps the device object alive but not open: Close still runs when the last
    // reference to the DeviceObject goes.
    return device->device;
}

// The descriptor stays the handle's own: callers must not close it or keep it beyond the handle's
// life.
int FileDescriptorOf(HANDLE handle) {
    auto file = FindHandleAs<FileObject>(handle);
    return file ? file->fd : -1;
}

// One handle without FILE_SHARE_DELETE is enough to hold the file. Takes sharingLock itself, so it
// must not be called with that lock held.
bool FileHeldAgainstDeletion(const fs::path &hostPath) {
    std::lock_guard<std::mutex> sharing(sharingLock);
    auto it = OpenFiles().find(hostPath.string());
    if (it == OpenFiles().end())
        return false;
    for (const auto &entry : it->second) {
        if (!(entry.second.share & FILE_SHARE_DELETE))
            return true;
    }
    return false;
}

// False also for a handle that is no file, so SetFileTime rules that out first through
// FileDescriptorOf.
bool FileHandleWrites(HANDLE handle) {
    auto file = FindHandleAs<FileObject>(handle);
    return file && file->writes;
}

} // namespace winapi_internal

extern "C" HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD, HANDLE) {
    if (lpFileName == nullptr || *lpFileName == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string device;
    // Devices are tried first, so a bare name that resolves to one does not reach the file system.
    // Share mode and disposition have no effect on a device.
    if (DeviceName(View(lpFileName), &device))
        return OpenDevice(device, dwDesiredAccess);
    return OpenFile(View(lpFileName), dwDesiredAccess, dwShareMode, dwCreationDisposition);
}

extern "C" BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED) {
    DWORD done = 0;
    // Cleared before the handle is looked up, so a bad handle also reports 0 bytes.
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    std::shared_ptr<KernelObject> object = FindHandle(hFile);
    if (!object)
        return FALSE;
    if (auto device = std::dynamic_pointer_cast<DeviceObject>(object)) {
        BOOL ok = device->device->Write(static_cast<const BYTE *>(lpBuffer), nNumberOfBytesToWrite, &done);
        if (lpNumberOfBytesWritten)
            *lpNumberOfBytesWritten = done;
        return ok;
    }
    auto file = std::dynamic_pointer_cast<FileObject>(object);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const BYTE *p = static_cast<const BYTE *>(lpBuffer);
    // write() may take only part of the data. If 4,096 of 65,536 bytes go through, the next turn
    // writes 61,440 from offset 4,096. A request for 0 bytes skips the loop and succeeds.
    while (done < nNumberOfBytesToWrite) {
        ssize_t n = write(file->fd, p + done, nNumberOfBytesToWrite - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The object keeps its descriptor open, so EBADF means one not opened for writing,
            // which Windows reports as denied access. The bytes written before the failure are
            // still counted.
            SetLastError(errno == EBADF ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = done;
            return FALSE;
        }
        done += (DWORD)n;
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    return TRUE;
}

// Makes a single host read, so fewer bytes than asked for may come back. The end of the file is
// success with 0 bytes, which ends the loop in CopyFileW.
extern "C" BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                LPDWORD lpNumberOfBytesRead, LPOVERLAPPED) {
    DWORD done = 0;
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    std::shared_ptr<KernelObject> object = FindHandle(hFile);
    if (!object)
        return FALSE;
    if (auto device = std::dynamic_pointer_cast<DeviceObject>(object)) {
        BOOL ok = device->device->Read(static_cast<BYTE *>(lpBuffer), nNumberOfBytesToRead, &done);
        if (lpNumberOfBytesRead)
            *lpNumberOfBytesRead = done;
        return ok;
    }
    auto file = std::dynamic_pointer_cast<FileObject>(object);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ssize_t n;
    do {
        n = read(file->fd, lpBuffer, nNumberOfBytesToRead);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        SetLastError(errno == EBADF ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
        return FALSE;
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = (DWORD)n;
    return TRUE;
}

extern "C" BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    std::shared_ptr<KernelObject> object = FindHandle(hFile);
    if (!object)
        return FALSE;
    if (auto device = std::dynamic_pointer_cast<DeviceObject>(object))
        return device->device->Flush();
    // Nothing is buffered in this layer, as WriteFile hands its data straight to the host; the
    // call does not force it to disk.
    return std::dynamic_pointer_cast<FileObject>(object) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    std::shared_ptr<KernelObject> object = FindHandle(hFile);
    if (!object)
        return FALSE;
    if (std::dynamic_pointer_cast<DeviceObject>(object))
        return TRUE; // a device has no end of file; the call succeeds as it does for ports
    auto file = std::dynamic_pointer_cast<FileObject>(object);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The file ends at the current position afterwards, longer or shorter: at position 100, a file
    // of 40 bytes grows by 60 zero bytes. The position itself does not move.
    off_t pos = lseek(file->fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(file->fd, pos) != 0) {
        // ftruncate reports a descriptor not open for writing as EINVAL or EBADF, so both become
        // denied access.
        SetLastError(errno == EINVAL || errno == EBADF ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

extern "C" DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                       DWORD dwMoveMethod) {
    auto file = FindHandleAs<FileObject>(hFile);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // Without the high part the distance is a signed 32-bit number, so it can go backwards by
    // itself.
    int64_t distance = lDistanceToMove;
    // With a high part the low one is plain bits and must not be sign-extended: high -1 and low
    // 0xFFFFFFF6 make -10.
    if (lpDistanceToMoveHigh)
        distance = (int64_t)(((uint64_t)(uint32_t)*lpDistanceToMoveHigh << 32) | (uint32_t)lDistanceToMove);
    int whence = dwMoveMethod == FILE_BEGIN ? SEEK_SET : dwMoveMethod == FILE_END ? SEEK_END : SEEK_CUR;
    off_t pos = lseek(file->fd, distance, whence);
    if (pos < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = (LONG)((uint64_t)pos >> 32);
    return (DWORD)pos;
}

extern "C" DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    auto file = FindHandleAs<FileObject>(hFile);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return INVALID_FILE_SIZE;
    }
    // The size is split in two halves; without the pointer, a file of 4 GiB or more shows only its
    // low 32 bits.
    if (lpFileSizeHigh)
        *lpFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
    return (DWORD)st.st_size;
}

extern "C" BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
    // A null name takes the same way as one that cannot be mapped.
    std::optional<HostPathResult> host = lpFileName ? MapWindowsPath(View(lpFileName)) : std::nullopt;
    if (!host) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (!MayChangeFile(View(lpFileName)))
        return FALSE;
    // A file open without FILE_SHARE_DELETE on every handle cannot be deleted.
    if (FileHeldAgainstDeletion(host->path)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // Handles that shared deletion keep working on their descriptors after the name is gone. A
    // folder is refused by unlink and comes out as ERROR_ACCESS_DENIED.
    if (unlink(host->path.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // Only after unlink has succeeded, so a file that stays keeps its owner record.
    ForgetFileOwner(host->path);
    return TRUE;
}

extern "C" BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                                       DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                                       LPDWORD lpBytesReturned, LPOVERLAPPED) {
    // A file handle fails here with ERROR_INVALID_FUNCTION, set by DeviceOfHandle.
    std::shared_ptr<winapi_sim::SimDevice> device = DeviceOfHandle(hDevice);
    if (!device)
        return FALSE;
    DWORD returned = 0;
    BOOL ok =
        device->Ioctl(dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, &returned);
    // The count is passed on even when the device reports failure.
    if (lpBytesReturned)
        *lpBytesReturned = returned;
    return ok;
}
