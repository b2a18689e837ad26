/*
 * Keeps the per-user settings in config.json as one JSON object. Every change reads the whole
 * object, edits one member and writes it all back, so unknown members survive. Writing goes
 * through a two-space pretty printer and a QSaveFile that replaces the file in one step. The
 * getters check what they find: an unknown channel reads as the default, and a malformed install
 * id is replaced by a new stored one.
 */
#include "updater/config_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <stdexcept>

#include "ledger/paths.h"

namespace hb::updater {
namespace fs = std::filesystem;

namespace {

// The channel is nested under "settings", while the install id sits at the top level of the
// object.
constexpr const char* SETTINGS = "settings";
constexpr const char* CHANNEL = "update_channel";
constexpr const char* INSTALL_ID = "install_uuid";

void write_value(const QJsonValue& value, int depth, QByteArray& out);

QByteArray indent(int depth) { return QByteArray(depth * 2, ' '); }

QByteArray scalar(const QJsonValue& value) {
  // A one-element array gives the compact form of any scalar.
  QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  // The brackets are stripped, so the number 6 gives [6] and then 6, and a string comes out quoted
  // and escaped.
  return text.mid(1, text.size() - 2);
}

// Each nested level is indented two more spaces. Empty containers stay on one line as {} or [].
// Every element except the last is followed by a comma and a line break.
void write_value(const QJsonValue& value, int depth, QByteArray& out) {
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    if (object.isEmpty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    int i = 0;
    for (auto it = object.begin(); it != object.end(); ++it, ++i) {
      out += indent(depth + 1) + scalar(QJsonValue(it.key())) + ": ";
      write_value(it.value(), depth + 1, out);
      out += i + 1 < object.size() ? ",\n" : "\n";
    }
    out += indent(depth) + "}";
  } else if (value.isArray()) {
    const QJsonArray array = value.toArray();
    if (array.isEmpty()) {
      out += "[]";
      return;
    }
    out += "[\n";
    for (qsizetype i = 0; i < array.size(); ++i) {
      out += indent(depth + 1);
      write_value(array[i], depth + 1, out);
      out += i + 1 < array.size() ? ",\n" : "\n";
    }
    out += indent(depth) + "]";
  } else {
    out += scalar(value);
  }
}

}  // namespace

fs::path config_store_path() { return paths::config_dir() / "config.json"; }

std::string to_indented_json(const QJsonObject& object) {
  QByteArray out;
  write_value(object, 0, out);
  out += '\n';
  return out.toStdString();
}

QJsonObject read_config() {
  try {
    QFile file(QString::fromStdString(config_store_path().string()));
    // A file that is missing, holds broken JSON, or holds an array or scalar all give an empty
    // object.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? doc.object() : QJsonObject{};
  } catch (...) {
    return {};
  }
}

void write_config(const QJsonObject& config) {
  const fs::path path = config_store_path();
  // The folder must exist before QSaveFile can create its temporary file beside the target.
  paths::ensure_owner_only_dir(path.parent_path());
  // Written beside and renamed over, so a failed write never leaves half a file.
  QSaveFile file(QString::fromStdString(path.string()));
  const std::string text = to_indented_json(config);
  // Open, write or commit failing throws. A QSaveFile that is never committed throws away its
  // temporary file, so the old config.json stays as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
      !file.commit()) {
    throw std::runtime_error("could not write " + path.string() + ": " + file.errorString().toStdString());
  }
}

bool is_channel(std::string_view channel) {
  return std::find(CHANNELS.begin(), CHANNELS.end(), channel) != CHANNELS.end();
}

std::string get_update_channel() {
  const QJsonValue stored = read_config().value(SETTINGS).toObject().value(CHANNEL);
  const std::string channel = stored.isString() ? stored.toString().toStdString() : std::string();
  return is_channel(channel) ? channel : std::string(DEFAULT_CHANNEL);
}

std::string set_update_channel(std::string_view channel) {
  // An unknown name such as "beta" is stored and returned as "stable".
  const std::string stored = is_channel(channel) ? std::string(channel) : std::string(DEFAULT_CHANNEL);
  // If the file was damaged, read_config gives an empty object, and this write then replaces the
  // file with just the settings member.
  QJsonObject config = read_config();
  QJsonObject settings = config.value(SETTINGS).toObject();
  settings.insert(CHANNEL, QString::fromStdString(stored));
  config.insert(SETTINGS, settings);
  write_config(config);
  return stored;
}

bool is_install_id(std::string_view id) {
  // 38 is "i-" plus the 36 characters of a hyphenated UUID. The round trip rejects forms Qt would
  // write differently, such as upper-case hex, and only random (version 4) ids pass.
  if (id.size() != 38 || !id.starts_with("i-")) return false;
  const QUuid uuid = QUuid::fromString(QString::fromUtf8(id.substr(2).data(), 36));
  return !uuid.isNull() && uuid.version() == QUuid::Random &&
         uuid.toString(QUuid::WithoutBraces).toStdString() == id.substr(2);
}

std::optional<std::string> get_install_id() {
  try {
    QJsonObject config = read_config();
    const QJsonValue stored = config.value(INSTALL_ID);
    // A stored value that fails the check is overwritten by a new id.
    if (stored.isString() && is_install_id(stored.toString().toStdString()))
      return stored.toString().toStdString();
    const std::string id = "i-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    config.insert(INSTALL_ID, QString::fromStdString(id));
    write_config(config);
    return id;
  } catch (...) {
    // A failed write gives nothing, so an id is never sent without having been stored, and the
    // next call tries again.
    return std::nullopt;
  }
}

}  // namespace hb::updater
