/*
 * Fetches the update manifest over HTTPS, picks the requested channel's entry and this platform's
 * asset, and compares version numbers. fetch_version_info turns every failure into an error string
 * instead of throwing. resolve_channel falls back to the manifest's top-level members when the
 * channel has no entry. check_for_update combines the two: it chooses the release notes and
 * reports an update as available only when the latest version is higher and an asset exists.
 */
#include "updater/check.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>
#include <array>

#include "ledger/version.h"
#include "updater/config_store.h"
#include "updater/http.h"
#include "updater/online_texts.h"

namespace hb::updater {

// Chosen at compile time; every system that is neither Windows nor Apple counts as "linux".
std::string get_platform() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "macos";
#else
  return "linux";
#endif
}

std::string percent_encode(std::string_view text) {
  return QUrl::toPercentEncoding(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
      .toStdString();
}

std::string version_url(const std::string& base, std::int64_t seconds,
                        const std::optional<std::string>& install_id) {
  std::string url = base + "/version.json?_=" + std::to_string(seconds);
  if (install_id) url += "&i=" + percent_encode(*install_id);
  return url;
}

Manifest fetch_version_info(const std::optional<std::string>& server,
                            std::optional<std::chrono::milliseconds> timeout) {
  Manifest out;
  try {
    // A missing server means server_url(). get_install_id may create and store the id on this
    // first call, or give nothing, in which case the &i= part is left out.
    const std::string url =
        version_url(server.value_or(server_url()), QDateTime::currentSecsSinceEpoch(), get_install_id());
    const HttpResponse r = http_get({.url = url,
                                     .timeout = timeout.value_or(client_config().manifest_timeout),
                                     .deadline = client_config().manifest_deadline,
                                     .max_bytes = 1024 * 1024});
    // Checked before the general ok() test so the message can name the code, e.g. a 404 gives
    // "Update server returned HTTP 404 for version.json".
    if (r.failure == HttpResponse::Failure::http_status) {
      out.error = "Update server returned HTTP " + std::to_string(r.status) + " for version.json";
      return out;
    }
    if (!r.ok()) {
      out.error = "Could not reach update server: " + r.error;
      return out;
    }
    const QByteArray body = QByteArray::fromStdString(r.body);
    // Invalid UTF-8 decodes to U+FFFD, so such a body is refused. A body that really contains
    // U+FFFD is refused as well.
    if (QString::fromUtf8(body).contains(QChar::ReplacementCharacter)) {
      out.error = "Could not reach update server: the answer is not UTF-8 text";
      return out;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError) {
      out.error = "Could not reach update server: bad JSON: " + parse.errorString().toStdString();
      return out;
    }
    if (!doc.isObject()) {
      out.error = "Could not reach update server: the manifest is not a JSON object";
      return out;
    }
    out.data = doc.object();
  } catch (const std::exception& e) {
    out.error = std::string("Could not reach update server: ") + e.what();
  }
  return out;
}

namespace {

std::optional<std::string> text_member(const QJsonObject& o, const char* name) {
  const QJsonValue v = o.value(name);
  if (!v.isString()) return std::nullopt;
  return v.toString().toStdString();
}

// The url becomes empty when missing. The size is kept only when it is a non-negative whole
// number: 1024 is kept, while 10.5, -1 and "1024" as text are dropped. The sha256 is left out when
// it is not a string.
std::optional<Asset> asset_for(const QJsonObject& holder, const std::string& platform) {
  const QJsonValue assets = holder.value("assets");
  if (!assets.isObject()) return std::nullopt;
  const QJsonValue a = assets.toObject().value(QString::fromStdString(platform));
  if (!a.isObject()) return std::nullopt;
  const QJsonObject o = a.toObject();
  Asset asset;
  asset.url = text_member(o, "url").value_or("");
  const QJsonValue size = o.value("size");
  if (size.isDouble() && size.toDouble() >= 0 && size.toDouble() == static_cast<double>(size.toInteger())) {
    asset.size = size.toInteger();
  }
  asset.sha256 = text_member(o, "sha256");
  return asset;
}

// The channel's entry when the manifest has one (a null entry counts as empty).
std::optional<QJsonObject> channel_entry(const QJsonObject& manifest, std::string_view channel) {
  // Because a present key with a null value still yields an entry, resolve_channel then uses that
  // empty entry (no latest, no assets) instead of the top-level members.
  const QJsonValue channels = manifest.value("channels");
  if (!channels.isObject()) return std::nullopt;
  const QJsonObject all = channels.toObject();
  const QString key = QString::fromUtf8(channel.data(), static_cast<qsizetype>(channel.size()));
  if (!all.contains(key)) return std::nullopt;
  return all.value(key).toObject();  // null and non-objects give an empty object
}

// Drops any "-" pre-release or "+" build suffix and reads up to four dot-separated numbers.
// Missing parts are 0, and parts past the fourth are ignored. An empty or non-digit part reads as
// 0, so "1.2.3-beta+7" gives {1,2,3,0} and "1.x.5" gives {1,0,5,0}. The n > 100000000 test stops
// before n * 10 could overflow int, and such a part also reads as 0.
std::array<int, 4> version_parts(std::string_view v) {
  v = v.substr(0, v.find('-'));
  v = v.substr(0, v.find('+'));
  std::array<int, 4> parts{0, 0, 0, 0};
  std::size_t i = 0;
  while (i < 4) {
    const std::size_t dot = v.find('.');
    const std::string_view part = v.substr(0, dot);
    int n = 0;
    bool whole = !part.empty();
    for (char c : part) {
      if (c < '0' || c > '9' || n > 100000000) {
        whole = false;
        break;
      }
      n = n * 10 + (c - '0');
    }
    parts[i++] = whole ? n : 0;
    if (dot == std::string_view::npos) break;
    v.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

Resolved resolve_channel(const QJsonObject& manifest, std::string_view channel, const std::string& platform) {
  // When the manifest has no entry for the channel, the reported channel is "latest" only if that
  // was asked for. Any other name, such as "beta", is reported as "stable".
  if (channel.empty()) channel = "stable";
  Resolved r;
  r.platform = platform;
  if (const auto entry = channel_entry(manifest, channel)) {
    r.version = text_member(*entry, "latest");
    r.asset = asset_for(*entry, platform);
    r.channel = std::string(channel);
  } else {
    r.version = text_member(manifest, "latest");
    r.asset = asset_for(manifest, platform);
    r.channel = channel == "latest" ? "latest" : "stable";
  }
  return r;
}

CheckResult check_for_update(const std::optional<std::string>& server,
                             const std::optional<std::string>& current,
                             const std::optional<std::string>& channel, const std::string& platform) {
  CheckResult result;
  result.channel = channel.value_or(get_update_channel());
  const std::string running = current.value_or(APP_VERSION);
  const Manifest manifest = fetch_version_info(server);
  if (manifest.error) {
    result.error = manifest.error;
    return result;
  }
  const Resolved resolved = resolve_channel(manifest.data, result.channel, platform);
  // From here on the reported channel is used, so the notes lookup below searches the manifest
  // under that name.
  result.channel = resolved.channel;
  // A manifest with no latest counts as the running version, which makes available false.
  result.latest = resolved.version.value_or(running);
  // Read only from the manifest's top level; a missing or non-boolean value means false.
  result.mandatory = manifest.data.value("mandatory").toBool(false);
  const auto entry = channel_entry(manifest.data, result.channel);
  const auto entry_notes = entry ? text_member(*entry, "release_notes") : std::nullopt;
  // Empty channel notes fall through to the top-level release_notes.
  if (entry_notes && !entry_notes->empty()) {
    result.notes = *entry_notes;
  } else {
    result.notes = text_member(manifest.data, "release_notes").value_or("");
  }
  if (resolved.asset) {
    result.asset = resolved.asset;
    result.asset_url = resolved.asset->url;
    result.asset_size = resolved.asset->size;
  } else {
    // The version and notes are still filled in, so a caller can show them alongside this error.
    result.error = "No asset for platform '" + platform + "'.";
  }
  // The comparison is numeric: "1.10" is newer than "1.9", and "1.2" equals "1.2.0", so it is not
  // newer.
  result.available = is_newer(*result.latest, running) && resolved.asset.has_value();
  return result;
}

bool is_newer(std::string_view candidate, std::string_view current) {
  // std::array compares element by element from the first, so the major number decides before the
  // minor.
  return version_parts(candidate) > version_parts(current);
}

bool is_newer(std::string_view candidate) { return is_newer(candidate, APP_VERSION); }

}  // namespace hb::updater
