#pragma once
// The per-user configuration store: one JSON object in the configuration
// folder holding the update channel and the anonymous install id. Members
// this program does not know are kept when it writes.
#include <QJsonObject>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hb::updater {

inline constexpr std::array<std::string_view, 2> CHANNELS = {"stable", "latest"};
inline constexpr std::string_view DEFAULT_CHANNEL = "stable";

// config.json in the configuration folder.
[[nodiscard]] std::filesystem::path config_store_path();

// A missing, unreadable or damaged file reads as an empty object.
[[nodiscard]] QJsonObject read_config();
// Rewrites the whole object, two-space indented, creating the folder first.
// Throws std::runtime_error when the file cannot be written.
void write_config(const QJsonObject& config);

// JSON text with two-space indentation and a final line break.
[[nodiscard]] std::string to_indented_json(const QJsonObject& object);

[[nodiscard]] bool is_channel(std::string_view channel);
// The stored channel when it is one of CHANNELS, else "stable".
[[nodiscard]] std::string get_update_channel();
// Stores the channel ("stable" for anything unknown) and returns what was stored.
std::string set_update_channel(std::string_view channel);

// "i-" and a random version-4 UUID, created and stored on first use; nothing
// when it cannot be stored.
[[nodiscard]] std::optional<std::string> get_install_id();
[[nodiscard]] bool is_install_id(std::string_view id);

}  // namespace hb::updater
