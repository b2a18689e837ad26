/*
 * Downloads, verifies and installs a new build. prepare_update asks the server again, makes a
 * fresh hb_update_ folder in the platform's temporary folder, streams the asset into it with
 * download_file, and keeps the file only if verify_download matches the manifest's size and
 * SHA-256; on failure remove_staging deletes the file and the folder. apply_update then puts the
 * verified file in place. On Windows it copies the file to a uniquely named executable in the
 * temporary folder and starts it with /install, leaving the replacement to that process. Elsewhere
 * it copies the file beside the target under a random ".new-" name and renames it over the target.
 * Both paths finish by deleting the staging and clearing known leftover names from the install
 * folder.
 */
#include "updater/swap.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QUuid>
#include <cctype>
#include <chrono>
#include <fstream>

#include "ledger/paths.h"
#include "ledger/version.h"
#include "updater/config_store.h"
#include "updater/http.h"
#include "updater/install.h"
#include "updater/platform.h"

namespace hb::updater {
namespace fs = std::filesystem;

namespace {

// Each character is cast to unsigned char first, because std::tolower on a negative char is
// undefined.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Only '*' is special and matches any run, including an empty one. Every other character must
// match exactly, and case counts. For example, "*.new" against "a.new" fails with the star taking
// nothing, then succeeds with the star taking "a".
bool glob_match(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == '*') {
    // The bound includes name.size(), so the star may also take the whole rest of the name.
    for (std::size_t i = 0; i <= name.size(); ++i) {
      if (glob_match(pattern.substr(1), name.substr(i))) return true;
    }
    return false;
  }
  return !name.empty() && pattern.front() == name.front() && glob_match(pattern.substr(1), name.substr(1));
}

// create_directory returns false for a folder that already exists, so an existing folder is never
// reused. Each of the 20 attempts draws a new name from 12 lower-cased characters of a UUID.
fs::path new_staging_folder(const fs::path& temp) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::string suffix = QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
    const fs::path folder = temp / ("hb_update_" + lower(suffix));
    if (fs::create_directory(folder)) return folder;
  }
  throw std::runtime_error("could not create a staging folder in " + temp.string());
}

std::string paths_list(const std::vector<fs::path>& paths) {
  std::string out = "[";
  for (std::size_t i = 0; i < paths.size(); ++i) out += (i ? ", '" : "'") + paths[i].string() + "'";
  return out + "]";
}

}  // namespace

// A URL that already has a query gets "&". For example, "f.exe?v=2" with id "ab" becomes
// "f.exe?v=2&i=ab".
std::string download_url(const std::string& asset_url, const std::optional<std::string>& install_id) {
  if (!install_id) return asset_url;
  return asset_url + (asset_url.find('?') != std::string::npos ? "&" : "?") +
         "i=" + percent_encode(*install_id);
}

bool download_file(const std::string& url, const fs::path& destination, std::int64_t max_bytes,
                   const DownloadProgress& progress) {
  // Truncation makes sure an older file at this path leaves no trailing bytes.
  std::ofstream out(destination, std::ios::binary | std::ios::trunc);
  bool ok = static_cast<bool>(out);
  if (ok) {
    const HttpResponse r =
        http_get({.url = url,
                  .timeout = client_config().download_timeout,
                  .deadline = client_config().download_deadline,
                  .max_bytes = max_bytes,
                  .sink =
                      [&out](std::string_view piece) {
                        // After each piece the sink reports the stream's state, so a failed write
                        // shows up as false.
                        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                        return static_cast<bool>(out);
                      },
                  .chunk_bytes = DOWNLOAD_CHUNK,
                  .progress = progress,
                  .accept_input = static_cast<bool>(progress)});
    out.close();
    // The stream is checked again after close(), so a failed final flush also counts as a failure.
    ok = r.ok() && static_cast<bool>(out);
    if (!r.ok()) _update_log("download_file: " + url + " failed: " + r.error);
  }
  if (!ok) {
    std::error_code ec;
    // The error_code overload keeps this cleanup from throwing.
    fs::remove(destination, ec);
  }
  return ok;
}

std::string sha256_hex(const fs::path& file) {
  QFile f(QString::fromStdString(file.string()));
  // An empty digest stands for "could not read"; verify_download treats it as a mismatch.
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&f)) return {};
  return hash.result().toHex().toStdString();
}

bool verify_download(const fs::path& file, const Asset& asset) {
  // A manifest that gives no size or no digest is never accepted.
  if (!asset.size || !asset.sha256) return false;
  std::error_code ec;
  const auto length = fs::file_size(file, ec);
  if (ec || static_cast<std::int64_t>(length) != *asset.size) return false;
  const std::string digest = sha256_hex(file);
  // toHex produces lower case, so only the manifest's digest needs lowering.
  return !digest.empty() && digest == lower(*asset.sha256);
}

DownloadResult prepare_update(const std::optional<std::string>& server, const DownloadProgress& progress) {
  const Platform& p = platform();
  DownloadResult result;
  // The server is asked again rather than trusting the earlier offer.
  const CheckResult check = check_for_update(server);
  result.latest = check.latest;
  if (check.error) {
    result.error = check.error;
    return result;
  }
  if (!check.available) {
    // The manifest may have changed since the offer: never go back to an older build.
    _update_log("prepare_update: refused " + check.latest.value_or("?") + ", not newer than " + APP_VERSION);
    result.error = "The update server now offers version " + check.latest.value_or("?") +
                   ", which is not newer than this one (" + APP_VERSION + "); nothing was downloaded.";
    return result;
  }
  if (!check.asset_url || check.asset_url->empty() || !check.asset) {
    result.error = "No download available for this platform.";
    return result;
  }
  std::error_code ec;
  paths::ensure_owner_only_dir(platform_config_dir(p));
  const fs::path folder = new_staging_folder(p.temp_dir);
  const fs::path destination =
      folder / (std::string(APP_NAME) + (p.system == System::Windows ? "_new.exe" : "_new"));
  bool ok = false;
  bool cancelled = false;
  DownloadProgress watched;
  if (progress) {
    // The wrapper records whether the user cancelled, so a cancel can be reported apart from a
    // failure. It captures locals by reference, which is sound because download_file finishes
    // within this function.
    watched = [&](std::int64_t received, std::int64_t total) {
      cancelled = !progress(received, total);
      return !cancelled;
    };
  }
  // An unverifiable asset leaves `ok` false and ends as "Download failed.".
  if (!check.asset->size || !check.asset->sha256) {
    // Nothing that cannot be verified is even fetched.
    _update_log("prepare_update: the manifest's asset has no size or sha256; refused");
  } else {
    // The manifest's size is the byte limit, so no body longer than the promised file is accepted.
    ok = download_file(download_url(*check.asset_url, get_install_id()), destination, *check.asset->size,
                       watched) &&
         verify_download(destination, *check.asset);
    if (!ok) fs::remove(destination, ec);
  }
  _update_log(std::string("prepare_update: download ok=") + (ok ? "True" : "False") +
              " temp=" + destination.string() + " latest=" + result.latest.value_or(""));
  if (!ok) {
    remove_staging(destination);
    // `cancelled` is true only if the progress callback returned false at some point.
    result.cancelled = cancelled;
    result.error = cancelled ? "Download cancelled." : "Download failed.";
    return result;
  }
  result.ok = true;
  result.temp_path = destination;
  return result;
}

// Both paths are resolved with weakly_canonical and compared component by component, not character
// by character. With outer "/tmp", "/tmp/hb_update_x" is inside, while "/tmp" and "/tmpx" are not.
bool strictly_inside(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(inner, ec);
  if (ec) return false;
  const fs::path b = fs::weakly_canonical(outer, ec);
  if (ec) return false;
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // a trailing separator
    if (ai == a.end() || *ai != *bi) return false;
  }
  while (ai != a.end() && ai->empty()) ++ai;
  return ai != a.end();
}

void remove_staging(const fs::path& downloaded) {
  std::error_code ec;
  fs::remove(downloaded, ec);
  const fs::path folder = downloaded.parent_path();
  // The guard keeps a download outside the temporary folder from taking its whole parent folder
  // with it.
  if (strictly_inside(folder, platform().temp_dir)) fs::remove_all(folder, ec);
}

bool is_leftover_name(const std::string& name) {
  static const char* const patterns[] = {"Hearthbook.bak-*",    "hb_ready_*.flag", "*.new",         "*.new-*",
                                         "hearthbook-swap.bat", "*.swaplog.txt",   "*.swapfail.txt"};
  for (const char* pattern : patterns) {
    if (glob_match(pattern, name)) return true;
  }
  return false;
}

void _cleanup_install_dir(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // Directories are skipped even when their names match a pattern.
    if (!is_leftover_name(name) || entry.is_directory(ec)) continue;
    std::error_code rm;
    fs::remove(entry.path(), rm);
    // A file that cannot be removed is logged and the loop goes on.
    if (rm) {
      _update_log("_cleanup_install_dir: could not remove " + entry.path().string() + ": " + rm.message());
    } else {
      _update_log("_cleanup_install_dir: removed " + name);
    }
  }
}

SwapResult apply_update(const fs::path& downloaded, const std::optional<fs::path>& explicit_target) {
  const Platform& p = platform();
  // The refusal comes before anything on disk is touched.
  if (!p.release_build) throw UpdateRefused();
  std::vector<fs::path> targets;
  if (explicit_target) {
    targets.push_back(*explicit_target);
  } else {
    targets.push_back(install_exe_path());
    std::error_code ec;
    const fs::path running = p.running_exe ? p.running_exe() : fs::path();
    // A running copy elsewhere is only listed in the log; `target` is always the install path or
    // the explicit target.
    if (!running.empty() && fs::exists(running, ec) && !fs::equivalent(running, targets.front(), ec)) {
      targets.push_back(running);  // noted only; a portable copy is not replaced
    }
  }
  const fs::path target = targets.front();
  _update_log("apply_update: targets=" + paths_list(targets));
  std::error_code ec;
  // Creates the install folder on a first install. A failure here is only logged; a copy into the
  // missing folder then fails below.
  fs::create_directories(target.parent_path(), ec);
  if (ec) _update_log("apply_update: could not create install dir: " + ec.message());

  SwapResult result;
  result.target = target;
  if (p.system == System::Windows) {
    // The process id and the millisecond clock make the staged name unique to this run.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const fs::path staged = p.temp_dir / (std::string(APP_NAME) + "-update-" +
                                          std::to_string(QCoreApplication::applicationPid()) + "-" +
                                          std::to_string(millis) + ".exe");
    try {
      fs::copy_file(downloaded, staged, fs::copy_options::overwrite_existing);
      fs::last_write_time(staged, fs::last_write_time(downloaded));
    } catch (const std::exception& e) {
      _update_log(std::string("apply_update: staging new exe failed: ") + e.what());
      throw std::runtime_error(std::string("staging the new build failed: ") + e.what());
    }
    // The started build replaces the installed file. That requires this process to end, which the
    // caller arranges through exit_now.
    const std::string error = p.start_detached(staged, {"/install"});
    if (!error.empty()) {
      _update_log("apply_update: new-exe /install launch failed: " + error);
      throw std::runtime_error("starting the new build failed: " + error);
    }
    _update_log("apply_update: launched new exe with /install; it will replace + relaunch");
    // The download can be deleted because its copy now sits at `staged`.
    remove_staging(downloaded);
    _cleanup_install_dir(target.parent_path());
    result.ok = result.swapped = true;
    result.deferred = "windows-handoff";
    return result;
  }

  // A name of its own beside the target, so the rename below is one step on
  // one file system and a second swap never writes into this one's file.
  const fs::path fresh = fs::path(target.string() + ".new-" +
                                  lower(QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString()));
  try {
    fs::copy_file(downloaded, fresh, fs::copy_options::overwrite_existing);
    fs::last_write_time(fresh, fs::last_write_time(downloaded));
    // Mode 0755 replaces whatever mode the copy got from the download.
    fs::permissions(fresh,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    // One step: a running copy keeps its open file, new starts get the new one.
    fs::rename(fresh, target);
    _update_log("apply_update: swap done");
  } catch (const std::exception& e) {
    _update_log(std::string("apply_update: swap FAILED: ") + e.what());
    // Deletes the half-made ".new-" file; the target is replaced only by a rename that succeeded.
    fs::remove(fresh, ec);
    throw std::runtime_error(std::string("the swap failed: ") + e.what());
  }
  remove_staging(downloaded);
  _update_log("apply_update: swap complete; returning for manual restart");
  _cleanup_install_dir(target.parent_path());
  result.ok = result.swapped = true;
  return result;
}

}  // namespace hb::updater
