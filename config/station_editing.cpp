#include "config/station_editing.h"

#include <algorithm>

#include "config/configuration.h"
#include "config/dialog_fields.h"
#include "platform/field_text.h"

namespace brenko {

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

}  // namespace

void StationEditor::Restart() {
  shown_ = 0;
  adding_ = false;
}

bool StationEditor::Navigate(int direction, StationRecord& shown) {
  StationSnapshot table = config_.stations.Snapshot();
  shown_ = NavigatedIndex(shown_, direction, int(table->size()));
  if (table->empty()) return false;
  shown = (*table)[size_t(shown_)];
  return true;
}

NavigationButtons StationEditor::Buttons() const {
  return NavigationFor(shown_, config_.stations.Count());
}

bool StationEditor::Store(const StationForm& form) {
  StationSnapshot table = config_.stations.Snapshot();
  const int count = int(table->size());
  if (adding_) {
    ReadForm(form, StationRecord{}, record_);
    StationList grown = *table;
    grown.push_back(record_);
    config_.UseStations(std::move(grown));
    adding_ = false;
    shown_ = count;
    return true;
  }
  if (shown_ < 0 || shown_ >= count) return false;
  // Starting from the stored record keeps its reserved bytes as they were.
  const StationRecord& shown = (*table)[shown_];
  record_ = shown;
  ReadForm(form, shown, record_);
  return config_.stations.Store(shown_, record_);
}

void StationEditor::BeginAdding() {
  adding_ = true;
  record_ = StationRecord{};
}

bool StationEditor::CanDelete() const { return config_.stations.Count() > 1; }

bool StationEditor::DeleteShown() {
  StationSnapshot table = config_.stations.Snapshot();
  const int count = int(table->size());
  if (count <= 1 || shown_ < 0 || shown_ >= count) return false;
  StationList rest;
  rest.reserve(size_t(count - 1));
  for (int i = 0; i < count; ++i)
    if (i != shown_) rest.push_back((*table)[i]);
  config_.UseStations(std::move(rest));
  return true;
}

}  // namespace brenko
