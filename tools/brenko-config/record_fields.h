// The fields of the two records by their names, as brenko-config reads
// and prints them. Values arrive already in CP1251.
#pragma once
#include <string>
#include <vector>

#include "config/records.h"

namespace brenko {

// Names of the settings fields that `set` takes, in record order.
std::vector<std::string> SettingsFieldNames();
// Stores `value` into the named field; false with `error` set when the name
// is unknown or the value does not fit the field. `block` is then unchanged.
bool SetSettingsField(SettingsBlock& block, const std::string& name, const std::string& value,
                      std::string& error);
// "name=value" lines for every field (texts in CP1251).
std::vector<std::string> DescribeSettings(const SettingsBlock& block);

std::vector<std::string> StationFieldNames();
bool SetStationField(StationRecord& record, const std::string& name, const std::string& value,
                     std::string& error);
// "name=value" lines; a password is shown only as set or not.
std::vector<std::string> DescribeStation(const StationRecord& record);

}  // namespace brenko
