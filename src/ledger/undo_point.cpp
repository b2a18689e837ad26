// What each snapshot copies and what it was taken before, kept in one small
// hidden record in the snapshot folder, a line per snapshot: the state of
// the ledger it copies (so a later change can tell whether the undo point
// already is a copy of the ledger as it is) and the change that followed it
// ("Add transaction: Newsagent £5.00"), for Undo's question and the list.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "ledger/backup.h"
#include "ledger/ledger_file.h"
#include "ledger/snapshot_files.h"

namespace hb::ledger {

namespace snapfiles {

namespace {

constexpr std::string_view RECORD = ".hearthbook-undo-point";

// Inode, size and modification time: a snapshot file changed or replaced
// since it was recorded no longer answers to its line.
std::string file_identity(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " + std::to_string(order_key(st));
}

struct Note {
  std::string identity;
  std::string state;
  std::string description;
};

// Snapshot file name -> its note, as the record holds them.
std::map<std::string, Note> read_record(const fs::path& folder) {
  std::map<std::string, Note> notes;
  Fd in(::open((folder / RECORD).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.get() < 0) return notes;
  std::string text;
  char buffer[8192];
  for (ssize_t n; (n = ::read(in.get(), buffer, sizeof buffer)) > 0 && text.size() < (1u << 20);) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) {
      fields.push_back(line.substr(at, tab - at));
    }
    fields.push_back(line.substr(at));
    if (fields.size() != 4 || !detail::_parse_name(fields[0])) continue;  // an older record's lines
    notes[fields[0]] = {fields[1], fields[2], fields[3]};
  }
  return notes;
}

// Best effort: without its line the next change takes a copy of its own and
// Undo names the snapshot by its time. Lines of snapshots since pruned go.
void write_record(const fs::path& folder, const std::map<std::string, Note>& notes) noexcept {
  try {
    std::string text;
    for (const auto& [name, note] : notes) {
      std::error_code ec;
      if (!fs::exists(folder / name, ec)) continue;
      text += name + "\t" + note.identity + "\t" + note.state + "\t" + note.description + "\n";
    }
    TempFile part(folder, std::string(SNAPSHOT_TEMP_PREFIX));
    write_all(part.fd(), text.data(), text.size(), part.path());
    if (::rename(part.path().c_str(), (folder / RECORD).c_str()) == 0) part.keep();
  } catch (...) {
  }
}

std::optional<Note> note_of(const std::map<std::string, Note>& notes, const fs::path& snapshot) {
  const auto found = notes.find(snapshot.filename().string());
  // A line about a file since replaced describes something else.
  if (found == notes.end() || found->second.identity != file_identity(snapshot)) return std::nullopt;
  return found->second;
}

std::string one_line(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  if (text.size() > 500) text.resize(500);
  return text;
}

// The undo point: the newest snapshot that is not a "pre-restore" one.
std::optional<BackupEntry> newest_undo_entry(const std::vector<BackupEntry>& entries) {
  for (const auto& e : entries) {
    if (e.label != PRE_RESTORE_LABEL) return e;
  }
  return std::nullopt;
}

}  // namespace

void record_undo_point(const fs::path& folder, const fs::path& snapshot, const std::string& state) noexcept {
  try {
    auto notes = read_record(folder);
    notes[snapshot.filename().string()] = {file_identity(snapshot), state, {}};
    write_record(folder, notes);
  } catch (...) {
  }
}

bool undo_point_is(const fs::path& folder, const std::string& state) {
  const auto newest = newest_undo_entry(list_backups(folder));
  if (!newest) return false;
  const auto note = note_of(read_record(folder), newest->path);
  return note && !note->state.empty() && note->state == state;
}

}  // namespace snapfiles

using namespace snapfiles;

void describe_undo_point(const fs::path& folder, const std::string& text) noexcept {
  try {
    const auto newest = newest_undo_entry(list_backups(folder));
    if (!newest) return;
    auto notes = read_record(folder);
    Note note = note_of(notes, newest->path).value_or(Note{file_identity(newest->path), {}, {}});
    note.description = one_line(text);
    notes[newest->path.filename().string()] = note;
    write_record(folder, notes);
  } catch (...) {
  }
}

std::string snapshot_description(const fs::path& snapshot) {
  const auto note = note_of(read_record(snapshot.parent_path()), snapshot);
  return note ? note->description : std::string();
}

std::map<std::string, std::string> snapshot_descriptions(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& [name, note] : read_record(folder)) {
    if (!note.description.empty() && note.identity == file_identity(folder / name))
      out[name] = note.description;
  }
  return out;
}

std::optional<fs::path> undo_snapshot(Db& db, const fs::path& folder) {
  const auto live = live_state(db);
  const auto notes = read_record(folder);
  for (const auto& entry : list_backups(folder)) {
    if (entry.label == PRE_RESTORE_LABEL) continue;
    // A copy of the ledger exactly as it is would undo nothing.
    if (live) {
      const auto note = note_of(notes, entry.path);
      if (note && note->state == *live) continue;
    }
    return entry.path;
  }
  return std::nullopt;
}

}  // namespace hb::ledger
