#pragma once
// A device as JSON: `camsim --device FILE` reads one, `camsim device` writes
// the one in force. A fault names the key's path ("sensors[2].facing: ...")
// and gives no device, so that nothing runs on half of one.
#include <nlohmann/json.hpp>

#include <string>

#include "Device.h"

namespace camsim {

bool deviceFromJson(const nlohmann::json& j, Device* out, std::string* err);
// `err` starts with the file's name.
bool loadDeviceFile(const std::string& path, Device* out, std::string* err);
// Keys in the order a reader expects them (id first).
nlohmann::ordered_json deviceToJson(const Device& d);
// The file's text: what `camsim device` prints and host/sim/data/device.json holds.
std::string deviceText(const Device& d);
// The device as the report shows it: its sensors and logical devices.
std::string deviceHtml(const Device& d);

}  // namespace camsim
