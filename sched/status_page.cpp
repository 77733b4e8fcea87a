/*
 * Builds one HTML page from the stations' statuses and the call records, either as a string or
 * straight into a file. Both ways run through MakePage, which sorts a copy of the stations and
 * adds the header, the two tables and the charts in that order. The helpers make fragments in code
 * page 1251; PageOut turns them into UTF-8 and passes them on in pieces. Once the sink returns
 * false nothing more is sent, and Finish reports the page as failed.
 */
#include "sched/status_page.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>

#include "platform/files.h"
#include "platform/text.h"
#include "sched/call_days.h"
#include "sched/call_history.h"
#include "sched/html_text.h"
#include "sched/status_chart.h"

namespace brenko {

namespace {

// RowClass writes the row classes named here and StationRow the state span, while the charts must
// carry the svg.days names; a name changed on one side alone loses its colours without any error.
const char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em;color:#222;background:#fff}"
    "h1{font-size:1.4em;margin:0 0 .2em}h2{font-size:1.15em;margin:1.5em 0 .5em}"
    "table{border-collapse:collapse}th,td{border:1px solid #ccc;padding:.25em .6em;text-align:left}"
    "th{background:#f0f0f0}td.n{text-align:right}td.t{white-space:nowrap}"
    ".state{font-weight:bold;border-radius:.3em;padding:.1em .5em;white-space:nowrap}"
    ".overdue .state{background:#c62828;color:#fff}.failing .state{background:#f9a825}"
    ".ok .state{background:#2e7d32;color:#fff}.never .state{background:#9e9e9e;color:#fff}"
    ".chart{margin:1em 0}.chart h3{font-size:1em;margin:0 0 .3em}"
    "svg.days rect.done{fill:#2e7d32}svg.days rect.failed{fill:#e57373}svg.days rect.bytes{fill:#1565c0}"
    "svg.days rect.hover{fill:transparent}svg.days g.day:hover rect.hover{fill:#eee}"
    "svg.days line{stroke:#888}svg.days text{font-size:9px;fill:#555}"
    ".legend span{display:inline-block;width:.8em;height:.8em;margin:0 .3em 0 1em;vertical-align:middle}";

std::string TimeText(const LocalTime& t) {
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
  return text;
}

// Shows the two largest units and drops the rest without rounding: 93780 seconds is 1 day 2 hours,
// with the last 3 minutes left out, and anything under a minute shows as 0 minutes.
std::string AgeText(int64_t seconds) {
  const int64_t days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
  if (days > 0) return std::to_string(days) + " д " + std::to_string(hours) + " ч";
  if (hours > 0) return std::to_string(hours) + " ч " + std::to_string(minutes) + " мин";
  return std::to_string(minutes) + " мин";
}

// The content goes in as markup, because some cells hold a span or a dash entity. Free text must
// therefore pass through HtmlEscaped before it gets here.
std::string Cell(const std::string& html, const char* cssClass = nullptr) {
  return cssClass ? "<td class=\"" + std::string(cssClass) + "\">" + html + "</td>" : "<td>" + html + "</td>";
}

// The group a station is listed in: overdue, failing, well, never called.
int Rank(const StationStatus& s) {
  // The order of the tests decides: a station both overdue and failing counts as overdue. The
  // number is the sort key in MakePage, the index into RowClass's list and the case in StateText,
  // so a new group has to be added in each of them.
  if (s.overdue) return 0;
  if (s.consecutiveFailures > 0) return 1;
  return s.attempted || s.succeeded ? 2 : 3;
}

const char* RowClass(const StationStatus& s) {
  static const char* const kClasses[] = {"overdue", "failing", "ok", "never"};
  return kClasses[Rank(s)];
}

std::string StateText(const StationStatus& s) {
  switch (Rank(s)) {
    case 0:
      return "просрочена";
    case 1:
      return "неудач подряд: " + std::to_string(s.consecutiveFailures);
    case 2:
      return "в порядке";
    default:
      return "связи ещё не было";
  }
}

// The call history's result in the page's words; one it does not know, as written.
std::string ResultText(const std::string& result) {
  static const char* const kWords[][2] = {
      {"done", "успешно"}, {"no connection", "нет соединения"}, {"refused", "отказ"}, {"broke off", "обрыв"}, {"busy", "занято"}};
  for (const auto& w : kWords)
    if (result == w[0]) return w[1];
  return HtmlEscaped(result);
}

// When, how it ended, and the cause in the journal's own words (the same
// text an admin finds there and in the call history).
std::string LastCallCells(const StationStatus& s) {
  if (!s.attempted) return Cell("&mdash;") + Cell("") + Cell("");
  return Cell(TimeText(s.lastAttempt), "t") + Cell(ResultText(s.lastResult), "result") +
         Cell(HtmlEscaped(s.lastCause), "cause");
}

// The eight cells must follow the order of the headings in AddTables; three of them come from
// LastCallCells, which therefore gives three even without a call.
std::string StationRow(const StationStatus& s) {
  return "<tr class=\"station " + std::string(RowClass(s)) + "\" data-station=\"" + HtmlEscaped(s.name) + "\">" +
         Cell(std::to_string(s.number), "n") + Cell(HtmlEscaped(s.name), "name") +
         Cell("<span class=\"state\">" + StateText(s) + "</span>") +
         Cell(s.succeeded ? TimeText(s.lastSuccess) : "&mdash;", "t") + LastCallCells(s) +
         Cell(s.answerOnly ? "звонит нам сама" : HtmlEscaped(s.nextWindow), "t") + "</tr>";
}

// Three cells, to fit the colspan of each queue's heading. An empty queue has no oldest file, so
// it shows a dash instead of an age.
std::string QueueCells(const FileQueue& q) {
  return Cell(std::to_string(q.files), "n") + Cell(GroupedNumber(q.bytes), "n") +
         Cell(q.files > 0 ? AgeText(q.oldestAgeSeconds) : "&mdash;");
}

std::string QueueRow(const StationStatus& s) {
  return "<tr class=\"queue\" data-station=\"" + HtmlEscaped(s.name) + "\">" + Cell(HtmlEscaped(s.name), "name") +
         QueueCells(s.outbox) + QueueCells(s.inbox) + "</tr>";
}

// The page in UTF-8 as it is made, handed on in pieces of about kPiece
// bytes: a page of hundreds of stations' charts is never held whole, nor
// in both encodings at once.
class PageOut {
 public:
  // Only a reference to the sink is kept, so the function passed in must outlive this object.
  explicit PageOut(const std::function<bool(const std::string&)>& put) : put_(put) { utf8_.reserve(2 * kPiece); }
  void Add(const std::string& cp1251) {
    // Each fragment can be converted by itself, because code page 1251 has one byte per character
    // and no character can be split between two calls.
    utf8_ += Cp1251ToUtf8(cp1251);
    if (utf8_.size() >= kPiece) Flush();
  }
  // Must be called at the end: the last text shorter than kPiece is still in the buffer, and only
  // here does the caller learn whether the sink took everything.
  bool Finish() {
    Flush();
    return ok_;
  }

 private:
  static constexpr size_t kPiece = 32 * 1024;
  void Flush() {
    // After a failed piece the sink is not called again, since later text would follow a gap. The
    // buffer is emptied all the same, so the rest of the page does not pile up.
    if (ok_ && !utf8_.empty()) ok_ = put_(utf8_);
    utf8_.clear();
  }
  const std::function<bool(const std::string&)>& put_;
  std::string utf8_;
  bool ok_ = true;
};

void AddTables(const StationStatuses& listed, PageOut& out) {
  out.Add(
      "<h2>Станции</h2><table id=\"stations\"><thead><tr><th>№</th><th>Станция</th><th>Состояние</th>"
      "<th>Последний обмен</th><th>Последний звонок</th><th>Итог</th><th>Причина</th><th>Следующее окно</th>"
      "</tr></thead><tbody>");
  for (const StationStatus& s : listed) out.Add(StationRow(s));
  out.Add(
      "</tbody></table><h2>Очереди</h2><table id=\"queues\"><thead><tr><th rowspan=\"2\">Станция</th>"
      "<th colspan=\"3\">Ждут отправки</th><th colspan=\"3\">Получены, не забраны</th></tr><tr>"
      "<th>файлов</th><th>байт</th><th>старейший</th><th>файлов</th><th>байт</th><th>старейший</th></tr>"
      "</thead><tbody>");
  for (const StationStatus& s : listed) out.Add(QueueRow(s));
  out.Add("</tbody></table>");
}

std::string ChartBlock(const StationDays& station, const ChartScale& scale, const LocalTime& now) {
  const std::string name = station.station.empty() ? "неопознанные абоненты" : HtmlEscaped(station.station);
  const DayTally& t = station.total;
  return "<div class=\"chart\" data-station=\"" + HtmlEscaped(station.station) + "\"><h3>" + name +
         "</h3><p>Звонков: <b class=\"calls\">" + std::to_string(t.calls) + "</b>, успешных: <b class=\"done\">" +
         std::to_string(t.done) + "</b>; передано <b class=\"sent\">" + GroupedNumber(t.bytesSent) +
         "</b> байт, принято <b class=\"received\">" + GroupedNumber(t.bytesReceived) + "</b> байт</p>" +
         CallChartSvg(station, scale, now) + "</div>";
}

// The listed stations' charts in their order, then those of callers the
// history names but the table no longer holds.
void AddCharts(const StationStatuses& listed, const std::vector<CallRecord>& calls, const LocalTime& now,
               PageOut& out) {
  std::vector<StationDays> tallied = TallyLastDays(calls, now, kStatusPageDays);
  std::vector<StationDays> shown;
  for (const StationStatus& s : listed) {
    auto found =
        std::find_if(tallied.begin(), tallied.end(), [&](const StationDays& d) { return d.station == s.name; });
    if (found != tallied.end()) {
      // Moved out and then erased from the tally, so that what is left after the loop is just the
      // callers no listed station matched.
      shown.push_back(std::move(*found));
      tallied.erase(found);
    } else {
      // A station without calls in the period still gets its chart, with 30 empty days and an
      // empty total.
      shown.push_back({s.name, std::vector<DayTally>(kStatusPageDays), {}});
    }
  }
  shown.insert(shown.end(), std::make_move_iterator(tallied.begin()), std::make_move_iterator(tallied.end()));
  // Taken only when both groups are together, the unmatched callers included, so that one scale
  // fits every chart and their bars can be compared.
  const ChartScale scale = ScaleOf(shown);
  out.Add("<h2>Звонки за " + std::to_string(kStatusPageDays) +
          " дней</h2><p class=\"legend\">Над чертой звонки за день, под ней байты в обе стороны; шкала "
          "общая для всех станций: до " +
          std::to_string(scale.calls) + " звонков и до " + GroupedNumber(scale.bytes) +
          " байт в день.<span style=\"background:#2e7d32\"></span>успешные<span "
          "style=\"background:#e57373\"></span>прочие<span style=\"background:#1565c0\"></span>байты</p>");
  for (const StationDays& station : shown) out.Add(ChartBlock(station, scale, now));
}

bool MakePage(const StationStatuses& stations, const std::vector<CallRecord>& calls, const LocalTime& now,
              const std::function<bool(const std::string&)>& put) {
  // A copy, as the caller's list is const. Stations equal in rank and number keep their given
  // order.
  StationStatuses listed = stations;
  std::stable_sort(listed.begin(), listed.end(), [](const StationStatus& a, const StationStatus& b) {
    return Rank(a) != Rank(b) ? Rank(a) < Rank(b) : a.number < b.number;
  });
  PageOut out(put);
  // In an ISO time such as 2024-05-07T09:05:00+03:00 the date and time take 19 characters, so
  // substr(19) leaves the offset, here +03:00.
  out.Add("<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\"><title>Станции: " + TimeText(now) +
          "</title><style>" + kStyle + "</style></head><body><h1>Обмен со станциями</h1>" +
          "<p id=\"now\">Состояние на " + TimeText(now) + " (UTC" + IsoTime(now).substr(19) + ")</p>");
  AddTables(listed, out);
  AddCharts(listed, calls, now, out);
  out.Add("</body></html>\n");
  return out.Finish();
}

}  // namespace

std::string StatusPageHtml(const StationStatuses& stations, const std::vector<CallRecord>& calls,
                           const LocalTime& now) {
  std::string page;
  MakePage(stations, calls, now, [&page](const std::string& piece) {
    page += piece;
    return true;
  });
  return page;
}

bool WriteStatusPage(const char* programDir, const StationStatuses& stations, const LocalTime& now) {
  // Without a program directory there is nowhere to put the page; that counts as success, not as a
  // failed write.
  if (!programDir || !*programDir) return true;
  const std::vector<CallRecord> calls = ReadCallRecords(programDir);
  const std::string path = JoinPath(programDir, kStatusPageFileName);
  return ReplaceSharedFileContentBy(
      path.c_str(),
      [&](const ContentPieceSink& write) {
        // A failed write comes back through PageOut and MakePage, so ReplaceSharedFileContentBy
        // gets false from this function.
        return MakePage(stations, calls, now,
                        [&write](const std::string& piece) { return write(piece.data(), piece.size()); });
      },
      1000);
}

}  // namespace brenko
