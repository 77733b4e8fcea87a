#include "config/station_editing.h"

#include <algorithm>

#include "app/app_state.h"
#include "config/dialog_fields.h"
#include "platform/field_text.h"

int NavigatedIndex(int index, int direction, int count) {
  if (direction == kShowNext) ++index;
  if (direction == kShowPrevious && --index == -1) index = count >= 2 ? 1 : 0;
  return std::clamp(index, 0, std::max(count - 1, 0));
}

NavigationButtons NavigationFor(int index, int count) {
  return {index >= 1, count - index >= 2};
}

StationForm FormOf(const StationRecord& r) {
  StationForm f;
  f.name = FieldText(r.name);
  f.login = FieldText(r.login);
  f.password = f.passwordAgain = FieldText(r.password);
  f.phone = FieldText(r.phone);
  f.inboxDir = FieldText(r.inboxDir);
  f.outboxDir = FieldText(r.outboxDir);
  f.startHour = UnsignedDecimal(r.windowStartHour);
  f.startMinute = UnsignedDecimal(r.windowStartMinute);
  f.endHour = UnsignedDecimal(r.windowEndHour);
  f.endMinute = UnsignedDecimal(r.windowEndMinute);
  return f;
}

namespace {

void ReadForm(const StationForm& f, const StationRecord& previous, StationRecord& r) {
  CopyToField(r.name, f.name);
  CopyToField(r.inboxDir, f.inboxDir);
  CopyToField(r.outboxDir, f.outboxDir);
  CopyToField(r.phone, f.phone);
  CopyToField(r.login, f.login);
  CopyToField(r.password, f.password == f.passwordAgain ? f.password : FieldText(previous.password));
  r.windowEndHour = ReadUnsignedDecimal(f.endHour);
  r.windowEndMinute = ReadUnsignedDecimal(f.endMinute);
  r.windowStartHour = ReadUnsignedDecimal(f.startHour);
  r.windowStartMinute = ReadUnsignedDecimal(f.startMinute);
}

void UseTable(StationList stations) {
  app.settings.stationCount = int32_t(stations.size());
  app.stations.Replace(std::move(stations));
}

}  // namespace

bool StoreStationForm(const StationForm& form) {
  StationSnapshot table = app.stations.Snapshot();
  const int count = int(table->size());
  if (app.addingStation) {
    ReadForm(form, StationRecord{}, app.editRecord);
    StationList grown = *table;
    grown.push_back(app.editRecord);
    UseTable(std::move(grown));
    app.addingStation = 0;
    app.editIndex = count;
    return true;
  }
  if (app.editIndex < 0 || app.editIndex >= count) return false;
  // Starting from the stored record keeps its reserved bytes as they were.
  const StationRecord& shown = (*table)[app.editIndex];
  app.editRecord = shown;
  ReadForm(form, shown, app.editRecord);
  return app.stations.Store(app.editIndex, app.editRecord);
}

void BeginAddingStation() {
  app.addingStation = 1;
  app.editRecord = StationRecord{};
}

bool DeleteShownStation() {
  StationSnapshot table = app.stations.Snapshot();
  const int count = int(table->size());
  if (count <= 1 || app.editIndex < 0 || app.editIndex >= count) return false;
  StationList rest;
  rest.reserve(size_t(count - 1));
  for (int i = 0; i < count; ++i)
    if (i != app.editIndex) rest.push_back((*table)[i]);
  UseTable(std::move(rest));
  return true;
}
