#include "cli/chart_draw.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "cli/cmdfiles.h"
#include "platform/text.h"

namespace cli {

namespace {

// --- page geometry (points) ---------------------------------------------------

constexpr double kMargin = 42;       // about 15 mm: clear of any printer's border
constexpr double kHeading = 58;      // heading band at the top of every page
constexpr int kColumns = 2;          // tables across a page
constexpr int kRows = 3;             // tables down a page
constexpr double kNameSize = 8.5;    // a guest name's point size when it fits
constexpr double kSlot = 30;         // the height a name beside a table likes
constexpr double kSmallestName = 5;  // the smallest it is set at
constexpr int kListColumns = 3;      // columns of the not-seated list
constexpr int kIndexColumns = 2;     // columns of the index of guests
constexpr double kSvgGap = 24;       // between the sheets of an SVG
const char* const kFont = "DejaVu Sans";

// One piece of text, set in a box: its top-left corner, its width (lines
// wrap there), its point size and alignment.
struct Text {
  double x = 0, y = 0, width = 0;
  std::string text;
  double size = kNameSize;
  bool bold = false;
  PangoAlignment align = PANGO_ALIGN_LEFT;
  bool wrap_chars = false;  // words too long for the box break between letters
  bool upside_down = false;  // turned half a turn about its box's centre (box height in `height`)
  double height = 0;
};

struct Circle {
  double x, y, r;
  bool seat;  // a seat mark on a table's edge, not the table itself
};

struct Stroke {
  double x1, y1, x2, y2;
  bool dashed;
};

struct Page {
  std::vector<Text> texts;
  std::vector<Circle> circles;
  std::vector<std::pair<double, double>> rules;  // y and length of lines under titles
  std::vector<Stroke> strokes;                   // cut marks and fold lines
};

using ContextPtr = std::unique_ptr<PangoContext, decltype(&g_object_unref)>;
using LayoutPtr = std::unique_ptr<PangoLayout, decltype(&g_object_unref)>;

// Unhinted metrics, so that a text measured here takes the same room on
// any surface it is drawn on.
void set_context_options(PangoContext* ctx) {
  pango_cairo_context_set_resolution(ctx, 72);
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(ctx, fo);
  cairo_font_options_destroy(fo);
}

LayoutPtr make_layout(PangoContext* ctx, const Text& t) {
  LayoutPtr layout(pango_layout_new(ctx), g_object_unref);
  PangoFontDescription* fd = pango_font_description_from_string(kFont);
  pango_font_description_set_absolute_size(fd, t.size * PANGO_SCALE);
  if (t.bold) pango_font_description_set_weight(fd, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout.get(), fd);
  pango_font_description_free(fd);
  // Ligatures off and no hyphens added: the text taken from the PDF is the
  // text of the table, letter for letter.
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_font_features_new("liga=0, clig=0"));
  pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
  pango_layout_set_attributes(layout.get(), attrs);
  pango_attr_list_unref(attrs);
  pango_layout_set_width(layout.get(), static_cast<int>(t.width * PANGO_SCALE));
  pango_layout_set_wrap(layout.get(), t.wrap_chars ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
  pango_layout_set_alignment(layout.get(), t.align);
  pango_layout_set_text(layout.get(), t.text.c_str(), -1);
  return layout;
}

// Width and height a text takes (its widest line may pass the box when a
// word is longer than the box and letters may not be broken).
std::pair<double, double> measure(PangoContext* ctx, const Text& t) {
  auto layout = make_layout(ctx, t);
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout.get(), &ink, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE,
          static_cast<double>(logical.height) / PANGO_SCALE};
}

// Set t at the largest size from `from` down to kSmallestName at which it
// fits width x height: whole words first, then words broken between
// letters; at the smallest size, whole however tall it comes out.  Returns
// the height it takes.
double fit(PangoContext* ctx, Text& t, double from, double height) {
  for (bool chars : {false, true}) {
    for (double s = from; s >= kSmallestName - 1e-9; s -= 0.5) {
      t.size = s;
      t.wrap_chars = chars;
      auto [w, h] = measure(ctx, t);
      if (w <= t.width + 0.01 && h <= height) return h;
    }
  }
  t.size = kSmallestName;
  t.wrap_chars = true;
  return measure(ctx, t).second;
}

std::string guest_text(const ChartGuest& g) {
  // A no-break space keeps the count with the name's last word.
  return g.name + "\u00A0(" + std::to_string(g.persons) + ")";
}

std::string persons_text(long n) { return std::to_string(n) + (n == 1 ? " person" : " persons"); }

// A table's persons against its seats when they are known: "8 of 10
// seats", and "OVER-FULL" when more sit than fit.
std::string seats_text(const ChartTable& t) {
  if (t.seats <= 0) return persons_text(t.persons);
  std::string s = std::to_string(t.persons) + " of " + std::to_string(t.seats) + " seats";
  if (t.over()) s += " — OVER-FULL";
  return s;
}

class Planner {
 public:
  Planner(const SeatingChart& chart, const Paper& paper, PangoContext* ctx)
      : chart_(chart), paper_(paper), ctx_(ctx) {}

  std::vector<Page> plan(ChartSummary& sum) {
    sum.smallest_text = kNameSize;
    const size_t per_page = kColumns * kRows;
    for (size_t i = 0; i < chart_.tables.size(); ++i) {
      if (i % per_page == 0) pages_.emplace_back();
      place_table(chart_.tables[i], static_cast<int>(i % per_page), sum);
    }
    sum.tables = static_cast<int>(chart_.tables.size());
    place_unseated(sum);
    place_index(sum);
    if (pages_.empty()) pages_.emplace_back();
    for (size_t p = 0; p < pages_.size(); ++p) heading(pages_[p], p + 1, pages_.size());
    sum.pages = static_cast<int>(pages_.size());
    return std::move(pages_);
  }

 private:
  double left() const { return kMargin; }
  double right() const { return paper_.width - kMargin; }
  double top() const { return kMargin + kHeading; }
  double bottom() const { return paper_.height - kMargin; }
  double cell_w() const { return (right() - left()) / kColumns; }
  double cell_h() const { return (bottom() - top()) / kRows; }

  void heading(Page& page, size_t n, size_t of) {
    // The couple's names above the date, when they are known.
    const std::string when = chart_.date.empty() ? "Wedding date not set" : chart_.date;
    Text title{left(), kMargin, right() - left() - 80, chart_.couple.empty() ? "Reception seating" : chart_.couple,
               18, true};
    fit(ctx_, title, 18, 24);
    Text date{left(), kMargin + 25, right() - left(), chart_.couple.empty() ? when : "Reception seating, " + when,
              11};
    long persons = 0, waiting = 0;
    for (const auto& t : chart_.tables) persons += t.persons;
    for (const auto& g : chart_.unseated) waiting += g.persons;
    std::string tally = std::to_string(chart_.tables.size()) +
                        (chart_.tables.size() == 1 ? " table, " : " tables, ") + persons_text(persons) +
                        " seated";
    if (!chart_.unseated.empty()) tally += ", " + persons_text(waiting) + " not yet seated";
    Text counts{left(), kMargin + 25, right() - left(), tally, 9};
    counts.align = PANGO_ALIGN_RIGHT;
    Text number{left(), kMargin + 4, right() - left(),
                "Page " + std::to_string(n) + " of " + std::to_string(of), 9};
    number.align = PANGO_ALIGN_RIGHT;
    page.texts.insert(page.texts.begin(), {title, date, counts, number});
    page.rules.push_back({kMargin + kHeading - 12, right() - left()});
  }

  // A table in cell `slot` of the last page: the table in the middle, its
  // guests down its right side and back up its left side (clockwise from
  // the top), each name at the table's edge.
  void place_table(const ChartTable& t, int slot, ChartSummary& sum) {
    Page& page = pages_.back();
    const double x0 = left() + (slot % kColumns) * cell_w();
    const double y0 = top() + (slot / kColumns) * cell_h();
    const double cx = x0 + cell_w() / 2, cy = y0 + cell_h() / 2;
    const double r = std::min(cell_w() * 0.16, cell_h() * 0.19);
    page.circles.push_back({cx, cy, r, false});

    // The id and the seat count inside the table.
    Text id{cx - r * 0.85, 0, r * 1.7, t.id, 13, true};
    id.align = PANGO_ALIGN_CENTER;
    double id_h = fit(ctx_, id, 13, r * 1.1);
    Text seats{cx - r * 0.85, 0, r * 1.7, seats_text(t), 7};
    seats.align = PANGO_ALIGN_CENTER;
    double seats_h = fit(ctx_, seats, 7, r * 0.5);
    id.y = cy - (id_h + seats_h) / 2;
    seats.y = id.y + id_h;
    page.texts.push_back(id);
    page.texts.push_back(seats);

    const size_t n = t.guests.size();
    const size_t on_right = (n + 1) / 2;
    const double pad = 4, gap = 6;
    // The names sit on an oval around the table: as tall as the names of
    // the fuller side need (within the cell), never narrower than the table.
    const double ring_x = r + gap;
    const double band =
        std::min(cell_h() - 2 * pad, std::max(2 * ring_x, static_cast<double>(on_right) * kSlot));
    const double ring_y = band / 2;
    // Where each name goes, then one size for all the names of the table:
    // the largest at which every one of them fits its place.
    struct Place {
      Text text;
      double y_mid, slot_h, dx, dy;
      bool right_side;
    };
    std::vector<Place> places;
    double size = kNameSize;
    for (size_t i = 0; i < n; ++i) {
      const bool right_side = i < on_right;
      const size_t k = right_side ? on_right : n - on_right;
      // Position down the side: the right side from the top, the left
      // side from the bottom.
      const size_t j = right_side ? i : (n - 1 - i);
      const double slot_h = band / static_cast<double>(k);
      const double y_mid = cy - band / 2 + (static_cast<double>(j) + 0.5) * slot_h;
      const double dy = y_mid - cy;
      const double q = std::min(1.0, (dy * dy) / (ring_y * ring_y));
      const double dx = std::max(ring_x * std::sqrt(1 - q), gap);
      Text name{0, 0, 0, guest_text(t.guests[i]), kNameSize};
      if (right_side) {
        name.x = cx + dx;
        name.width = x0 + cell_w() - pad - name.x;
        name.align = PANGO_ALIGN_LEFT;
      } else {
        name.x = x0 + pad;
        name.width = cx - dx - name.x;
        name.align = PANGO_ALIGN_RIGHT;
      }
      fit(ctx_, name, kNameSize, slot_h - 1);
      size = std::min(size, name.size);
      places.push_back({name, y_mid, slot_h, dx, dy, right_side});
    }
    for (auto& p : places) {
      double h = fit(ctx_, p.text, size, p.slot_h - 1);
      p.text.y = p.y_mid - h / 2;
      sum.smallest_text = std::min(sum.smallest_text, p.text.size);
      page.texts.push_back(p.text);
    }
    // One seat mark per person on the table's edge, evenly apart,
    // clockwise from the top as the names go.
    const long marks = std::max(0L, t.persons);
    const double mark_r = std::min(2.2, marks > 0 ? M_PI * r / static_cast<double>(marks) * 0.4 : 2.2);
    for (long m = 0; m < marks; ++m) {
      const double a = -M_PI / 2 + 2 * M_PI * (static_cast<double>(m) + 0.5) / static_cast<double>(marks);
      page.circles.push_back({cx + r * std::cos(a), cy + r * std::sin(a), mark_r, true});
    }
    sum.seat_marks += static_cast<int>(marks);
  }

  // The index for the escort-card table: every seated guest in name order
  // with the table, in columns, on pages of its own at the end.
  void place_index(ChartSummary& sum) {
    if (chart_.seated.empty()) return;
    const double col_w = (right() - left()) / kIndexColumns;
    const double id_w = 46;
    int col = kIndexColumns;
    double col_top = top(), y = top();
    for (const auto& s : chart_.seated) {
      Text name{0, 0, col_w - id_w - 10, guest_text(s.guest), kNameSize};
      double h = fit(ctx_, name, kNameSize, kNameSize * 1.3 * 2);
      sum.smallest_text = std::min(sum.smallest_text, name.size);
      if (col == kIndexColumns || y + h > bottom()) {
        if (++col >= kIndexColumns) {
          pages_.emplace_back();
          col = 0;
          Text title{left(), top(), right() - left(), sum.index_pages == 0 ? "Guests and their tables"
                                                                           : "Guests and their tables (continued)",
                     12, true};
          double title_h = measure(ctx_, title).second;
          pages_.back().texts.push_back(title);
          pages_.back().rules.push_back({top() + title_h + 4, right() - left()});
          col_top = top() + title_h + 8;
          ++sum.index_pages;
        }
        y = col_top;
      }
      name.x = left() + col * col_w;
      name.y = y;
      Text table{name.x + col_w - id_w - 8, y, id_w, s.table, kNameSize, true};
      table.align = PANGO_ALIGN_RIGHT;
      fit(ctx_, table, kNameSize, h);
      pages_.back().texts.push_back(name);
      pages_.back().texts.push_back(table);
      y += h + 2;
      ++sum.indexed;
    }
  }

  // The guests not yet seated, in columns under a title: below the last
  // row of tables when there is room, else on pages of their own.
  void place_unseated(ChartSummary& sum) {
    if (chart_.unseated.empty() && !chart_.tables.empty()) return;
    double y;
    const size_t per_page = kColumns * kRows;
    const size_t on_last = chart_.tables.size() % per_page;
    if (chart_.tables.empty()) {
      pages_.emplace_back();
      y = top();
    } else if (on_last != 0 && on_last <= per_page - kColumns) {
      y = top() + static_cast<double>((on_last + kColumns - 1) / kColumns) * cell_h() + 6;
    } else {
      pages_.emplace_back();
      y = top();
    }
    long persons = 0;
    for (const auto& g : chart_.unseated) persons += g.persons;
    Text title{left(),
               y,
               right() - left(),
               chart_.unseated.empty()
                   ? std::string("Nobody is waiting for a seat: the guest list is empty")
                   : "Not yet seated: " + std::to_string(chart_.unseated.size()) +
                         (chart_.unseated.size() == 1 ? " guest, " : " guests, ") + persons_text(persons),
               12,
               true};
    double title_h = measure(ctx_, title).second;
    if (y + title_h + 20 > bottom()) {
      pages_.emplace_back();
      y = top();
      title.y = y;
    }
    pages_.back().texts.push_back(title);
    y += title_h + 4;
    pages_.back().rules.push_back({y, right() - left()});
    y += 4;
    const double col_w = (right() - left()) / kListColumns;
    int col = 0;
    double col_top = y, yy = y;
    for (const auto& g : chart_.unseated) {
      Text entry{0, 0, col_w - 8, guest_text(g), kNameSize};
      double h = fit(ctx_, entry, kNameSize, kNameSize * 1.3 * 2);
      sum.smallest_text = std::min(sum.smallest_text, entry.size);
      if (yy + h > bottom()) {
        if (++col == kListColumns) {
          pages_.emplace_back();
          col = 0;
          Text more{left(), top(), right() - left(), "Not yet seated (continued)", 12, true};
          double more_h = measure(ctx_, more).second;
          pages_.back().texts.push_back(more);
          pages_.back().rules.push_back({top() + more_h + 4, right() - left()});
          col_top = top() + more_h + 8;
        }
        yy = col_top;
      }
      entry.x = left() + col * col_w;
      entry.y = yy;
      pages_.back().texts.push_back(entry);
      yy += h + 2;
      ++sum.unseated;
    }
  }

  const SeatingChart& chart_;
  const Paper& paper_;
  PangoContext* ctx_;
  std::vector<Page> pages_;
};

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void check(cairo_status_t st, const char* what) {
  if (st != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string(what) + ": " + cairo_status_to_string(st));
}

void paint_page(cairo_t* cr, PangoContext* ctx, const Page& page) {
  for (const auto& c : page.circles) {
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, c.r, 0, 2 * M_PI);
    if (c.seat) {
      cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
      cairo_fill(cr);
    } else {
      cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
      cairo_set_line_width(cr, 1.2);
      cairo_stroke(cr);
    }
  }
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_set_line_width(cr, 0.6);
  for (const auto& [y, len] : page.rules) {
    cairo_move_to(cr, kMargin, y);
    cairo_line_to(cr, kMargin + len, y);
    cairo_stroke(cr);
  }
  for (const auto& l : page.strokes) {
    cairo_set_source_rgb(cr, l.dashed ? 0.6 : 0, l.dashed ? 0.6 : 0, l.dashed ? 0.6 : 0);
    cairo_set_line_width(cr, l.dashed ? 0.5 : 0.4);
    const double dash[] = {3, 3};
    cairo_set_dash(cr, dash, l.dashed ? 2 : 0, 0);
    cairo_move_to(cr, l.x1, l.y1);
    cairo_line_to(cr, l.x2, l.y2);
    cairo_stroke(cr);
  }
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (const auto& t : page.texts) {
    auto layout = make_layout(ctx, t);
    cairo_save(cr);
    if (t.upside_down) {
      cairo_translate(cr, t.x + t.width / 2, t.y + t.height / 2);
      cairo_rotate(cr, M_PI);
      cairo_translate(cr, -t.width / 2, -t.height / 2);
    } else {
      cairo_translate(cr, t.x, t.y);
    }
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
  }
}

// The pages as a PDF document.  Throws std::runtime_error when cairo fails.
std::string pdf_pages(const std::vector<Page>& pages, const Paper& paper, const char* title, const char* creator) {
  std::string bytes;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append_bytes, &bytes, paper.width, paper.height);
  check(cairo_surface_status(surface), "cannot start the chart");
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, creator);
  cairo_t* cr = cairo_create(surface);
  ContextPtr ctx(pango_cairo_create_context(cr), g_object_unref);
  set_context_options(ctx.get());
  for (const Page& page : pages) {
    cairo_save(cr);
    pango_cairo_update_context(cr, ctx.get());
    paint_page(cr, ctx.get(), page);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  check(st, "cannot draw the chart");
  return bytes;
}

// --- place cards ---------------------------------------------------------------

// A card 3.5 in wide and 3 in tall, folded across the middle into a tent
// of two 1.5 in faces: the name and the table on the front face, and again
// upside down on the back one, so that it reads from either side.
constexpr double kCardWidth = 252, kCardHeight = 216, kCardGap = 18;
constexpr double kCardMargin = 24;  // two cards across A4, three down letter
constexpr double kCardName = 22, kCardTable = 13;

// The cards of one face: the name as large as it fits two lines, the
// table under it; `top` is the face's top edge.
void card_face(Page& page, PangoContext* ctx, const ChartSeat& seat, double x, double top, bool upside_down,
               double& smallest) {
  const double face = kCardHeight / 2, pad = 14;
  Text name{x + pad, 0, kCardWidth - 2 * pad, seat.guest.name, kCardName, true};
  name.align = PANGO_ALIGN_CENTER;
  double name_h = fit(ctx, name, kCardName, face * 0.62);
  smallest = std::min(smallest, name.size);
  Text table{x + pad, 0, kCardWidth - 2 * pad, "Table " + seat.table, kCardTable};
  table.align = PANGO_ALIGN_CENTER;
  double table_h = fit(ctx, table, kCardTable, face * 0.25);
  const double block = name_h + 4 + table_h;
  const double y0 = top + (face - block) / 2;
  if (!upside_down) {
    name.y = y0;
    table.y = y0 + name_h + 4;
  } else {
    // Turned about the face's centre: the table above the name, as read
    // from the other side.
    table.y = top + (face - block) / 2;
    name.y = table.y + table_h + 4;
    name.upside_down = table.upside_down = true;
  }
  name.height = name_h;
  table.height = table_h;
  page.texts.push_back(name);
  page.texts.push_back(table);
}

std::vector<Page> plan_cards(const SeatingChart& chart, const Paper& paper, PangoContext* ctx, CardSummary& sum) {
  std::vector<Page> pages;
  const int across =
      std::max(1, static_cast<int>((paper.width - 2 * kCardMargin + kCardGap) / (kCardWidth + kCardGap)));
  const int down =
      std::max(1, static_cast<int>((paper.height - 2 * kCardMargin + kCardGap) / (kCardHeight + kCardGap)));
  const double used_w = across * kCardWidth + (across - 1) * kCardGap;
  const double used_h = down * kCardHeight + (down - 1) * kCardGap;
  const double left = (paper.width - used_w) / 2, top = (paper.height - used_h) / 2;
  sum.smallest_text = kCardName;
  const size_t per_sheet = static_cast<size_t>(across * down);
  for (size_t i = 0; i < chart.seated.size(); ++i) {
    if (i % per_sheet == 0) pages.emplace_back();
    Page& page = pages.back();
    const size_t k = i % per_sheet;
    const double x = left + static_cast<double>(k % static_cast<size_t>(across)) * (kCardWidth + kCardGap);
    const double y = top + static_cast<double>(k / static_cast<size_t>(across)) * (kCardHeight + kCardGap);
    // Cut marks at the corners, outside the card; the fold dashed.
    const double m = 3, len = 9;
    for (double cx : {x, x + kCardWidth})
      for (double cy : {y, y + kCardHeight}) {
        const double sx = cx == x ? -1 : 1, sy = cy == y ? -1 : 1;
        page.strokes.push_back({cx + sx * m, cy, cx + sx * (m + len), cy, false});
        page.strokes.push_back({cx, cy + sy * m, cx, cy + sy * (m + len), false});
      }
    page.strokes.push_back({x, y + kCardHeight / 2, x + kCardWidth, y + kCardHeight / 2, true});
    card_face(page, ctx, chart.seated[i], x, y + kCardHeight / 2, false, sum.smallest_text);
    card_face(page, ctx, chart.seated[i], x, y, true, sum.smallest_text);
    ++sum.cards;
  }
  sum.sheets = static_cast<int>(pages.size());
  sum.per_sheet = static_cast<int>(per_sheet);
  return pages;
}

// Text for an SVG document: the markup characters as entities.
std::string xml_text(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The chart as SVG written out here rather than by cairo, whose SVG draws
// every letter as an outline: each line of a text laid out by pango is a
// <text> element at its baseline, so that the names can be searched and
// corrected in any editor.  Handed to `put` sheet by sheet, as it is made.
void svg_chart(const std::vector<Page>& pages, const Paper& paper, PangoContext* ctx,
               const OutputPiece& put) {
  const double sheet = paper.height;
  const double n = static_cast<double>(pages.size());
  const double height = n * sheet + (n - 1) * kSvgGap;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(paper.width) + "pt\" height=\"" + num(height) +
         "pt\" viewBox=\"0 0 " + num(paper.width) + " " + num(height) + "\">\n";
  out += "<title>Reception seating</title>\n";
  for (size_t p = 0; p < pages.size(); ++p) {
    put(out);
    out.clear();
    const Page& page = pages[p];
    out += "<g class=\"sheet\" transform=\"translate(0 " + num(static_cast<double>(p) * (sheet + kSvgGap)) + ")\">\n";
    out += "<rect x=\"0.5\" y=\"0.5\" width=\"" + num(paper.width - 1) + "\" height=\"" + num(sheet - 1) +
           "\" fill=\"#ffffff\" stroke=\"#b3b3b3\" stroke-width=\"1\"/>\n";
    for (const auto& c : page.circles) {
      out += "<circle class=\"" + std::string(c.seat ? "seat" : "table") + "\" cx=\"" + num(c.x) + "\" cy=\"" +
             num(c.y) + "\" r=\"" + num(c.r) + "\"" +
             (c.seat ? " fill=\"#595959\"/>\n" : " fill=\"#ededed\" stroke=\"#333333\" stroke-width=\"1.2\"/>\n");
    }
    for (const auto& [y, len] : page.rules)
      out += "<line x1=\"" + num(kMargin) + "\" y1=\"" + num(y) + "\" x2=\"" + num(kMargin + len) + "\" y2=\"" +
             num(y) + "\" stroke=\"#808080\" stroke-width=\"0.6\"/>\n";
    // One <text> per name (its lines as <tspan>s, a broken line keeping
    // its blank), so that a search finds the name whole.
    for (const auto& t : page.texts) {
      auto layout = make_layout(ctx, t);
      std::string spans;
      PangoLayoutIter* it = pango_layout_get_iter(layout.get());
      do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        const double x = t.x + static_cast<double>(logical.x) / PANGO_SCALE;
        const double y = t.y + static_cast<double>(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
        std::string_view text(t.text);
        text = text.substr(static_cast<size_t>(line->start_index), static_cast<size_t>(line->length));
        while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        if (text.empty()) continue;
        spans += "<tspan x=\"" + num(x) + "\" y=\"" + num(y) + "\">" + xml_text(text) + "</tspan>";
      } while (pango_layout_iter_next_line(it));
      pango_layout_iter_free(it);
      if (spans.empty()) continue;
      out += "<text font-family=\"" + std::string(kFont) + "\" font-size=\"" + num(t.size) + "\"" +
             (t.bold ? " font-weight=\"bold\"" : "") + " xml:space=\"preserve\">" + spans + "</text>\n";
    }
    out += "</g>\n";
  }
  out += "</svg>\n";
  put(out);
}

}  // namespace

std::string draw_place_cards(const SeatingChart& chart, const Paper& paper, CardSummary* summary) {
  CardSummary sum;
  std::vector<Page> pages;
  {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    ContextPtr ctx(pango_cairo_create_context(cr), g_object_unref);
    set_context_options(ctx.get());
    pages = plan_cards(chart, paper, ctx.get(), sum);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
  }
  std::string bytes = pdf_pages(pages, paper, "Place cards", "wedding place-cards");
  if (summary) *summary = sum;
  return bytes;
}

namespace {

// The chart planned on a measuring context (the number of pages is on
// every page's heading); `then` gets the pages and that context.
template <class Then>
void plan_chart(const SeatingChart& chart, const Paper& paper, ChartSummary& sum, Then&& then) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> scratch(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1), cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(scratch.get()), cairo_destroy);
  ContextPtr ctx(pango_cairo_create_context(cr.get()), g_object_unref);
  set_context_options(ctx.get());
  const std::vector<Page> pages = Planner(chart, paper, ctx.get()).plan(sum);
  then(pages, ctx.get());
}

std::string pdf_chart(const std::vector<Page>& pages, const Paper& paper) {
  return pdf_pages(pages, paper, "Reception seating", "wedding seating-chart");
}

}  // namespace

std::string draw_chart(const SeatingChart& chart, const Paper& paper, ChartFormat format,
                       ChartSummary* summary) {
  ChartSummary sum;
  std::string bytes;
  plan_chart(chart, paper, sum, [&](const std::vector<Page>& pages, PangoContext* ctx) {
    if (format == ChartFormat::Svg)
      svg_chart(pages, paper, ctx, [&bytes](std::string_view s) { bytes += s; });
    else
      bytes = pdf_chart(pages, paper);
  });
  if (summary) *summary = sum;
  return bytes;
}

void write_chart(const SeatingChart& chart, const Paper& paper, ChartFormat format, const std::string& path,
                 ChartSummary* summary) {
  ChartSummary sum;
  plan_chart(chart, paper, sum, [&](const std::vector<Page>& pages, PangoContext* ctx) {
    // The SVG goes to the file sheet by sheet; the PDF is made whole by
    // cairo first.
    if (format == ChartFormat::Svg)
      write_output(path, [&](const OutputPiece& put) { svg_chart(pages, paper, ctx, put); });
    else
      write_output(path, pdf_chart(pages, paper));
  });
  if (summary) *summary = sum;
}

}  // namespace cli
