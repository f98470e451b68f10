// The simulated user's steps and the records of what was shown. A test scripts the user of its
// own process in memory (for all threads, or for one thread); the user of a program it starts
// is scripted through the machine's folder (machine/user_script), and that program appends what
// it shows to machine/user_record, one line per record.
#include <deque>
#include <fstream>
#include <sstream>

#include "machine_settings.h"
#include "sim_paths.h"
#include "text.h"
#include "user_window.h"

using namespace winapi_internal;
namespace fs = std::filesystem;

namespace {

// Holds a queue of pending user steps and a log of what was shown, both guarded by UserLock, while
// a thread with its own script reads thread-local steps without that lock. Callers look at a step
// with PeekStep and consume it with NextStep. The first look at the shared queue also reads the
// script file, and finding that file switches on writing to the record file. Each Record function
// stores its record in the log and hands the same data to Append as escaped lines.
// ScriptProgramUser and ReadProgramRecords are the other end of those files, so field order must
// match between writer and reader.
std::deque<winapi_sim::UserStep> &Steps() {
    static std::deque<winapi_sim::UserStep> steps;
    return steps;
}
thread_local std::deque<winapi_sim::UserStep> threadSteps;
// Separate from threadSteps being empty: a thread whose own steps have run out still counts as
// scripted and does not fall back to the shared queue.
thread_local bool threadScripted = false;

struct Records {
    std::vector<winapi_sim::DialogRecord> dialogs;
    std::vector<winapi_sim::MessageBoxRecord> boxes;
    std::vector<winapi_sim::HelpRecord> help;
    std::vector<winapi_sim::WindowSnapshot> snapshots;
    std::vector<winapi_sim::SheetRecord> sheets;
    std::vector<std::u16string> ignored;
};
Records &Log() {
    static Records records;
    return records;
}

const char *const kScriptFile = "user_script";
const char *const kRecordFile = "user_record";

// ---- One record per line: tab-separated fields, text escaped ----
std::string Escape(const std::u16string &text) {
    std::string out;
    for (char c : Utf8FromWide(text)) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reverses Escape in a single pass. The index moves past the character after a backslash, so an
// escaped backslash followed by t comes back as a backslash and a t, not as a tab. A lone
// backslash at the end is kept as it is.
std::u16string Unescape(const std::string &field) {
    std::string out;
    for (size_t i = 0; i < field.size(); i++) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            char c = field[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += field[i];
        }
    }
    return WideFromUtf8(out);
}

// Splits before any unescaping, so only separator tabs count. Empty fields are kept and the result
// has one more entry than there are tabs; an empty line gives one empty field, which is why f[0]
// can be read without a check.
std::vector<std::string> Fields(const std::string &line) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == '\t') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

// A missing or empty field reads as 0, so short lines are accepted. Other text that does not start
// with a number makes std::stoll throw.
long long Number(const std::vector<std::string> &f, size_t i) {
    return i < f.size() && !f[i].empty() ? std::stoll(f[i]) : 0;
}
std::u16string Text(const std::vector<std::string> &f, size_t i) {
    return i < f.size() ? Unescape(f[i]) : u"";
}

// Set once the script file has been found and not cleared by ResetStepsAndRecords; until then
// Append drops its lines.
bool recordToMachine = false;
bool scriptLoaded = false;

void LoadProgramScript() {
    if (scriptLoaded)
        return;
    // Set before the file is tried, so a missing file is not looked for again. The script must
    // therefore exist before the first call that gets here. Callers hold UserLock, which also
    // guards these two flags.
    scriptLoaded = true;
    fs::path file = MachineFolder() / kScriptFile;
    std::ifstream in(file);
    if (!in)
        return;
    // The file's existence alone turns recording on, so an empty script still yields records.
    recordToMachine = true;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = Fields(line);
        winapi_sim::UserStep step{winapi_sim::UserStep::Click};
        // The kind travels as the enum's number, so the writing and the reading program must share
        // the same numbering.
        step.kind = (winapi_sim::UserStep::Kind)Number(f, 0);
        step.control = (int)Number(f, 1);
        step.text = Text(f, 2);
        step.answer = (int)Number(f, 3);
        step.index = (int)Number(f, 4);
        // Steps already set in memory by ScriptUser stay in front; those from the file queue up
        // behind them.
        Steps().push_back(step);
    }
    // Closed first because some platforms refuse to delete an open file. Removing it keeps a
    // program started later from replaying the same steps.
    in.close();
    std::error_code ec;
    fs::remove(file, ec);
}

void Append(const std::string &lines) {
    if (!recordToMachine)
        return;
    // Opened and closed on each call, so the lines have left the stream's buffer when this
    // returns. Append mode keeps the earlier records.
    std::ofstream out(MachineFolder() / kRecordFile, std::ios::app | std::ios::binary);
    out << lines;
}

// Joins fields that the caller has already escaped. The first field must not be empty, since the
// separator is added only once the line has content; callers pass a tag or a number there.
std::string Line(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string &f : fields) {
        if (!line.empty())
            line += '\t';
        line += f;
    }
    return line + "\n";
}

// Writes the control first and its items, columns and rows after it, because the reader attaches
// such lines to the last control it has read. A row with state 2 and the texts A and B becomes the
// fields row, 2, A, B.
std::string ControlLine(const winapi_sim::ControlSnapshot &c) {
    std::string line = Line({"control", std::to_string(c.id), Escape(c.className), Escape(c.text),
                             std::to_string(c.enabled), std::to_string(c.visible), std::to_string(c.check),
                             std::to_string(c.selection), std::to_string(c.itemHeight)});
    for (const auto &item : c.items)
        line += Line({"item", Escape(item)});
    for (const auto &column : c.columns)
        line += Line({"column", Escape(column.first), std::to_string(column.second)});
    for (size_t i = 0; i < c.rows.size(); i++) {
        // The states run parallel to the rows, so rowStates needs at least as many entries as
        // rows.
        std::string row = "row\t" + std::to_string(c.rowStates[i]);
        for (const auto &text : c.rows[i])
            row += "\t" + Escape(text);
        line += row + "\n";
    }
    return line;
}

} // namespace

namespace winapi_internal {

// Copies the front step and leaves it queued, so a caller can check its kind before taking it with
// NextStep. When nothing is left it returns false and does not touch *step.
bool PeekStep(winapi_sim::UserStep *step) {
    if (threadScripted) {
        if (threadSteps.empty())
            return false;
        *step = threadSteps.front();
        return true;
    }
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    LoadProgramScript();
    if (Steps().empty())
        return false;
    *step = Steps().front();
    return true;
}

bool NextStep(winapi_sim::UserStep *step) {
    if (!PeekStep(step))
        return false;
    if (threadScripted) {
        threadSteps.pop_front();
        return true;
    }
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    Steps().pop_front();
    return true;
}

// Thread-local steps are cleared for the calling thread only; another scripted thread keeps its
// own.
void ResetStepsAndRecords() {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    Steps().clear();
    threadSteps.clear();
    threadScripted = false;
    Log() = Records();
}

void RecordIgnored(const std::u16string &what) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    Log().ignored.push_back(what);
    Append(Line({"ignored", Escape(what)}));
}

void RecordDialog(const winapi_sim::DialogRecord &r) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    Log().dialogs.push_back(r);
    // Id and text pairs follow the result to the end of the line: template 100 with caption Setup,
    // result 1 and text Hi in control 7 gives dialog, 100, Setup, 1, 7, Hi.
    std::string line = "dialog\t" + std::to_string(r.templateId) + "\t" + Escape(r.caption) + "\t" +
                       std::to_string(r.result);
    for (const auto &t : r.texts)
        line += "\t" + std::to_string(t.first) + "\t" + Escape(t.second);
    Append(line + "\n");
}

void RecordSnapshot(const winapi_sim::WindowSnapshot &s) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    Log().snapshots.push_back(s);
    std::string lines =
        Line({"snapshot", Escape(s.label), std::to_string(s.templateId), Escape(s.caption), Escape(s.page)});
    for (const auto &c : s.controls)
        lines += ControlLine(c);
    // The whole snapshot goes out in one Append, closed by an end line that tells the reader to
    // stop attaching controls to it.
    Append(lines + "end\n");
}

void RecordSheet(const winapi_sim::SheetRecord &r) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    Log().sheets.push_back(r);
    std::string line = "sheet\t" + Escape(r.caption) + "\t" + std::to_string(r.result);
    for (const auto &page : r.pages)
        line += "\t" + Escape(page);
    Append(line + "\n");
}

void RecordMessageBox(const winapi_sim::MessageBoxRecord &r) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    // A thread with its own steps never loads the script in PeekStep, so it is loaded here;
    // otherwise recording could still be off for this box.
    LoadProgramScript();
    Log().boxes.push_back(r);
    Append(Line({"box", Escape(r.text), Escape(r.caption), std::to_string(r.type), std::to_string(r.answer),
                 std::to_string(r.ownerIsDialog)}));
}

void RecordHelp(const winapi_sim::HelpRecord &r) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    Log().help.push_back(r);
    std::string line = "help\t" + Escape(r.file) + "\t" + std::to_string(r.command) + "\t" +
                       std::to_string(r.data) + "\t" + std::to_string(r.windowId);
    for (const auto &p : r.ids)
        line += "\t" + std::to_string(p.first) + "\t" + std::to_string(p.second);
    Append(line + "\n");
}

} // namespace winapi_internal

namespace winapi_sim {

// The pointer refers into controls and is valid only while that vector is unchanged. With
// duplicate ids the first control wins.
const ControlSnapshot *WindowSnapshot::Find(int id) const {
    for (const ControlSnapshot &c : controls) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

// Replaces whatever is still queued rather than adding to it.
void ScriptUser(std::vector<UserStep> steps) {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    Steps().assign(steps.begin(), steps.end());
}

void ScriptUserOnThisThread(std::vector<UserStep> steps) {
    threadSteps.assign(steps.begin(), steps.end());
    threadScripted = true;
}

// Counts steps in memory only; it does not load the script file, so steps waiting there are not
// included.
size_t UserStepsLeft() {
    if (threadScripted)
        return threadSteps.size();
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    return Steps().size();
}

// Returned by value, so the copy is finished before the lock is released and later records do not
// change it. The getters below work the same way.
std::vector<DialogRecord> Dialogs() {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    return Log().dialogs;
}
std::vector<MessageBoxRecord> MessageBoxes() {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    return Log().boxes;
}
std::vector<HelpRecord> HelpCalls() {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    return Log().help;
}
std::vector<WindowSnapshot> Snapshots() {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    return Log().snapshots;
}
std::vector<SheetRecord> Sheets() {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    return Log().sheets;
}
std::vector<std::u16string> IgnoredSteps() {
    std::lock_guard<std::recursive_mutex> guard(UserLock());
    return Log().ignored;
}

// Call it before starting the program and let it return first: the script's stream is flushed and
// closed only at the end of the function.
void ScriptProgramUser(const std::vector<UserStep> &steps) {
    std::error_code ec;
    fs::create_directories(MachineFolder(), ec);
    std::ofstream out(MachineFolder() / kScriptFile, std::ios::trunc | std::ios::binary);
    for (const UserStep &s : steps)
        out << Line({std::to_string((int)s.kind), std::to_string(s.control), Escape(s.text),
                     std::to_string(s.answer), std::to_string(s.index)});
    // The temporary stream empties the record file and closes at once, so records of an earlier
    // run are not read as part of the next.
    std::ofstream(MachineFolder() / kRecordFile, std::ios::trunc | std::ios::binary);
}

// A record file that cannot be opened gives empty records, because the first getline fails.
ProgramRecords ReadProgramRecords() {
    ProgramRecords r;
    std::ifstream in(MachineFolder() / kRecordFile, std::ios::binary);
    std::string line;
    WindowSnapshot *snapshot = nullptr;
    while (std::getline(in, line)) {
        std::vector<std::string> f = Fields(line);
        const std::string &kind = f[0];
        if (kind == "dialog") {
            DialogRecord d{(int)Number(f, 1), Text(f, 2), {}, {}, (INT_PTR)Number(f, 3)};
            // The bound i + 1 skips an id left without its text at the end of the line.
            for (size_t i = 4; i + 1 < f.size(); i += 2)
                d.texts[(int)Number(f, i)] = Text(f, i + 1);
            r.dialogs.push_back(d);
        } else if (kind == "box") {
            r.boxes.push_back(
                {Text(f, 1), Text(f, 2), (UINT)Number(f, 3), (int)Number(f, 4), Number(f, 5) != 0});
        } else if (kind == "help") {
            HelpRecord h{Text(f, 1), (UINT)Number(f, 2), (ULONG_PTR)Number(f, 3), (int)Number(f, 4), {}};
            for (size_t i = 5; i + 1 < f.size(); i += 2)
                h.ids.push_back({(DWORD)Number(f, i), (DWORD)Number(f, i + 1)});
            r.help.push_back(h);
        } else if (kind == "sheet") {
            SheetRecord s{Text(f, 1), {}, (INT_PTR)Number(f, 2)};
            for (size_t i = 3; i < f.size(); i++)
                s.pages.push_back(Text(f, i));
            r.sheets.push_back(s);
        } else if (kind == "ignored") {
            r.ignored.push_back(Text(f, 1));
        } else if (kind == "snapshot") {
            r.snapshots.push_back({Text(f, 1), (int)Number(f, 2), Text(f, 3), Text(f, 4), {}});
            // Points into r.snapshots, which may move its elements when it grows; it is taken anew
            // after each push_back, so it does not outlive such a move.
            snapshot = &r.snapshots.back();
        } else if (kind == "end") {
            snapshot = nullptr;
        } else if (snapshot != nullptr && kind == "control") {
            ControlSnapshot c;
            c.id = (int)Number(f, 1);
            c.className = Text(f, 2);
            c.text = Text(f, 3);
            c.enabled = Number(f, 4) != 0;
            c.visible = Number(f, 5) != 0;
            c.check = (int)Number(f, 6);
            c.selection = (int)Number(f, 7);
            c.itemHeight = (UINT)Number(f, 8);
            snapshot->controls.push_back(c);
        } else if (snapshot != nullptr && !snapshot->controls.empty()) {
            ControlSnapshot &c = snapshot->controls.back();
            if (kind == "item") {
                c.items.push_back(Text(f, 1));
            } else if (kind == "column") {
                c.columns.push_back({Text(f, 1), (int)Number(f, 2)});
            } else if (kind == "row") {
                c.rowStates.push_back((UINT)Number(f, 1));
                std::vector<std::u16string> texts;
                for (size_t i = 2; i < f.size(); i++)
                    texts.push_back(Text(f, i));
                c.rows.push_back(texts);
            }
        }
    }
    return r;
}

} // namespace winapi_sim
