/*
 * Counts calls by kind and makes chosen ones fail, with separate counters for the registry,
 * profile and global memory areas. Fail schedules an error for a coming call, and Count numbers
 * each call and returns the error due for it. Counts also travel between processes through the
 * machine folder: RecordProgramCalls leaves a flag file there, programs that find it at exit
 * append a line of counts, and ProgramCalls adds the lines up.
 */
#include "call_faults.h"

#include <winapi_sim_faults.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "sim_paths.h"

namespace winapi_internal {

// Calls are numbered from 1. A due error is removed once returned, so it strikes a single call and
// a retry runs normally.
DWORD CallFaults::Count(int kind) {
    std::lock_guard<std::mutex> guard(lock_);
    int n = ++counts_[kind];
    auto kindIt = due_.find(kind);
    if (kindIt == due_.end())
        return 0;
    auto it = kindIt->second.find(n);
    if (it == kindIt->second.end())
        return 0;
    DWORD error = it->second;
    kindIt->second.erase(it);
    return error;
}

int CallFaults::Calls(int kind) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = counts_.find(kind);
    return it == counts_.end() ? 0 : it->second;
}

// The position is relative to the calls made so far: after three calls, an nth of 2 makes the
// fifth fail. Zero or a negative nth is ignored, and a second request for the same call replaces
// the first.
void CallFaults::Fail(int kind, int nth, DWORD error) {
    std::lock_guard<std::mutex> guard(lock_);
    if (nth > 0)
        due_[kind][counts_[kind] + nth] = error;
}

// Both maps go together because due_ holds absolute call numbers, which mean nothing once counting
// restarts.
void CallFaults::Reset() {
    std::lock_guard<std::mutex> guard(lock_);
    counts_.clear();
    due_.clear();
}

// Never destroyed: a program's counts are still read when it ends (ReportProgramCalls).
CallFaults &RegistryFaults() {
    static CallFaults &faults = *new CallFaults;
    return faults;
}
CallFaults &ProfileFaults() {
    static CallFaults &faults = *new CallFaults;
    return faults;
}
CallFaults &GlobalMemoryFaults() {
    static CallFaults &faults = *new CallFaults;
    return faults;
}

namespace {

const char *const kRecordFlag = "record_calls";
const char *const kRecordFile = "program_calls";

// A program that ends on a machine that records calls adds its counts there: one line per
// program, "R<kind>=<n> ... P<kind>=<n> ...".
void ReportProgramCalls() {
    // With an error code the check does not throw during exit; a flag that cannot be found means
    // no report.
    std::error_code ec;
    if (!std::filesystem::exists(MachineFolder() / kRecordFlag, ec))
        return;
    std::ofstream out(MachineFolder() / kRecordFile, std::ios::app);
    for (int kind = 0; kind <= static_cast<int>(winapi_sim::RegistryCall::Flush); ++kind)
        out << 'R' << kind << '=' << RegistryFaults().Calls(kind) << ' ';
    for (int kind = 0; kind <= static_cast<int>(winapi_sim::ProfileCall::Write); ++kind)
        out << 'P' << kind << '=' << ProfileFaults().Calls(kind) << ' ';
    out << '\n';
}

// Runs during static initialisation, so the report is registered without the program asking for
// it.
const int reportAtExit = [] {
    RegistryFaults();
    ProfileFaults();
    return std::atexit(ReportProgramCalls);
}();

} // namespace

} // namespace winapi_internal

namespace winapi_sim {

using winapi_internal::GlobalMemoryFaults;
using winapi_internal::ProfileFaults;
using winapi_internal::RegistryFaults;

int RegistryCalls(RegistryCall kind) {
    return RegistryFaults().Calls(static_cast<int>(kind));
}
void FailRegistryCall(RegistryCall kind, int nth, LSTATUS error) {
    RegistryFaults().Fail(static_cast<int>(kind), nth, static_cast<DWORD>(error));
}
void ResetRegistryCalls() {
    RegistryFaults().Reset();
}

int ProfileCalls(ProfileCall kind) {
    return ProfileFaults().Calls(static_cast<int>(kind));
}
void FailProfileCall(ProfileCall kind, int nth, DWORD error) {
    ProfileFaults().Fail(static_cast<int>(kind), nth, error);
}
void ResetProfileCalls() {
    ProfileFaults().Reset();
}

// The folder must exist before the flag can be written. Removing the old record makes the next
// totals start from zero.
void RecordProgramCalls() {
    std::error_code ec;
    std::filesystem::create_directories(winapi_internal::MachineFolder(), ec);
    std::ofstream(winapi_internal::MachineFolder() / winapi_internal::kRecordFlag) << "on\n";
    std::filesystem::remove(winapi_internal::MachineFolder() / winapi_internal::kRecordFile, ec);
}

// Adds up the lines of all recorded programs; without a record file everything stays zero. From
// "R0=3 P1=2 " it adds 3 to registry kind 0 and 2 to profile kind 1, and fields that are too short
// or lack '=' are skipped.
ProgramCallCounts ProgramCalls() {
    ProgramCallCounts counts;
    std::ifstream in(winapi_internal::MachineFolder() / winapi_internal::kRecordFile);
    std::string line;
    while (std::getline(in, line)) {
        ++counts.programs;
        size_t at = 0;
        while (at < line.size()) {
            size_t end = line.find(' ', at);
            std::string field = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? line.size() : end + 1;
            size_t equals = field.find('=');
            if (field.size() < 3 || equals == std::string::npos)
                continue;
            int kind = std::atoi(field.substr(1, equals - 1).c_str());
            int n = std::atoi(field.substr(equals + 1).c_str());
            if (field[0] == 'R')
                counts.registry[static_cast<RegistryCall>(kind)] += n;
            else if (field[0] == 'P')
                counts.profile[static_cast<ProfileCall>(kind)] += n;
        }
    }
    return counts;
}

} // namespace winapi_sim
