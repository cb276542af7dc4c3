// Draws the whole window from a view state, at any scale, with cairo.
#include "gui/painter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "gui/layout.hpp"
#include "sound_style.hpp"

namespace daxen::gui {

namespace {

// Turns one view state into a finished frame. The entry point scales the context, covers the
// background, then runs the header, strip and channel painters, with the open menu last so that it
// lies on top. Each painter takes its rectangles from the shared layout in unscaled units and
// draws through small helpers. These leave the source colour and font size changed on the context,
// so every drawing step sets what it needs first.
constexpr double kPi = std::numbers::pi;

struct Colour {
    double r, g, b;
};

constexpr Colour kBackground{0.114, 0.122, 0.141};
constexpr Colour kPanel{0.165, 0.176, 0.204};
constexpr Colour kPanelLight{0.235, 0.251, 0.290};
constexpr Colour kText{0.910, 0.918, 0.933};
constexpr Colour kDim{0.560, 0.580, 0.620};
constexpr Colour kAccent{0.910, 0.639, 0.239};
constexpr Colour kStemColours[kStemCount]{
    {0.878, 0.424, 0.353}, {0.353, 0.690, 0.878}, {0.545, 0.827, 0.353}, {0.753, 0.494, 0.878}};
constexpr const char* kStemNames[kStemCount]{"Drums", "Bass", "Music", "Voice"};

void set(cairo_t* cr, Colour c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Builds the outline from four quarter arcs, clockwise from the top right; cairo joins each arc to
// the one before with a straight edge.
void fill_rounded(cairo_t* cr, const Rect& r, double radius, Colour c) {
    const double x = r.x, y = r.y, w = r.w, h = r.h;
    // Drops the current point, which drawn text leaves behind; without this the first arc would be
    // joined to it by a stray line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -kPi / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, kPi / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, kPi / 2, kPi);
    cairo_arc(cr, x + radius, y + radius, radius, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
    set(cr, c);
    cairo_fill(cr);
}

enum class Align { left, centre, right };

// Left and right alignment keep 6 units from the edge, while centring uses the full width. Nothing
// clips the text to the rectangle.
void text(cairo_t* cr, const std::string& s, const Rect& r, double size, Colour c,
          Align align = Align::centre) {
    // Must come before the measuring, since the extents depend on the current size.
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    double x = r.x + 6;
    if (align == Align::centre) x = r.x + (r.w - ext.x_advance) / 2;
    if (align == Align::right) x = r.x + r.w - 6 - ext.x_advance;
    // Cairo places text by its baseline, so it goes a little below the middle: in a row 26 high at
    // size 15 it lies 13 + 5.4 = 18.4 below the top.
    const double y = r.y + r.h / 2 + size * 0.36;
    set(cr, c);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

// Being disabled only dims the label; the background stays the same.
void button(cairo_t* cr, const Rect& r, const std::string& label, bool enabled = true,
            double size = 15) {
    fill_rounded(cr, r, 5, kPanelLight);
    text(cr, label, r, size, enabled ? kText : kDim);
}

std::string title_line(const BeatView& beat) {
    if (!beat.known) return "No beat yet";
    char buffer[256];
    // Text beyond 255 bytes is cut off, so long chord names cannot overrun the buffer.
    std::snprintf(buffer, sizeof buffer, "%.0f BPM   %s   %s   %.2f s", double(beat.tempo),
                  beat.key.c_str(), beat.chords.c_str(), beat.seconds);
    return buffer;
}

void paint_header(cairo_t* cr, const ViewState& v) {
    const Layout& l = layout();
    button(cr, l.back, "\u2190", v.can_go_back);
    button(cr, l.forward, "\u2192", v.can_go_forward);
    fill_rounded(cr, l.sound_menu, 5, kPanelLight);
    // Keeps the table index in range: a sound of 9 would show the last entry, 6.
    const int sound = std::clamp(v.sound, 0, kSoundCount - 1);
    text(cr, std::string(kSoundStyles[std::size_t(sound)].name), l.sound_menu, 15, kText,
         Align::left);
    text(cr, "\u25BE", l.sound_menu, 15, kDim, Align::right);
    button(cr, l.previous, "\u25C0");
    fill_rounded(cr, l.beat_number, 5, kPanel);
    text(cr, "Beat " + std::to_string(v.beat_number), l.beat_number, 15, kText);
    button(cr, l.next, "\u25B6");
    button(cr, l.random, "Random", true, 13);
    fill_rounded(cr, l.favourite, 5, kPanelLight);
    text(cr, v.favourite ? "\u2605" : "\u2606", l.favourite, 18, v.favourite ? kAccent : kDim);
    if (v.building) {
        fill_rounded(cr, l.building, 5, kPanel);
        // The bar is 4 high and ends 4 above the bottom of the box.
        Rect bar{l.building.x + 4, l.building.y + l.building.h - 8, l.building.w - 8, 4};
        fill_rounded(cr, bar, 2, kPanelLight);
        bar.w *= std::clamp(double(v.progress), 0.0, 1.0);
        // At zero width the rounded corners would still leave a mark, so nothing is drawn.
        if (bar.w > 0) fill_rounded(cr, bar, 2, kAccent);
        Rect label = l.building;
        label.h -= 8;
        text(cr, "Building\u2026", label, 13, kAccent);
    }
    // Describes the beat already built, whereas the sound and number above come from the
    // parameters, so the two can disagree.
    text(cr, title_line(v.beat), l.title, 14, v.beat.known ? kText : kDim, Align::left);
}

void paint_strip(cairo_t* cr, const ViewState& v) {
    const Layout& l = layout();
    fill_rounded(cr, Rect{l.strip.x - 4, l.strip.y - 4, l.strip.w + 8, l.strip.h + 8}, 6, kPanel);
    for (int bar = 0; bar < kBarCount; ++bar) {
        const BarView& b = v.beat.bars[std::size_t(bar)];
        // A section starts where the name changes: Intro, Intro, Verse starts at bars 0 and 2.
        // Testing for bar 0 first avoids reading the bar before it.
        const bool starts = bar == 0 || b.section != v.beat.bars[std::size_t(bar - 1)].section;
        if (starts && !b.section.empty()) {
            const Rect column = l.bar(bar);
            // Spans four columns, as a name is wider than one bar. Moving 4 left against the
            // text's inset of 6 starts the name 2 units right of the column edge, just past the
            // divider.
            Rect label{column.x - 4, column.y, column.w * 4, Layout::kSectionRow};
            text(cr, b.section, label, 11, kDim, Align::left);
            set(cr, kDim, 0.6);
            cairo_rectangle(cr, column.x, column.y + 3, 1, column.h - 3);
            cairo_fill(cr);
        }
        for (int stem = 0; stem < kStemCount; ++stem) {
            const Rect cell = l.bar_stem(bar, stem);
            // Until a beat is known every cell is drawn faint, whatever its stem flags hold.
            const bool on = v.beat.known && b.stems[std::size_t(stem)];
            set(cr, on ? kStemColours[stem] : kPanelLight, on ? 0.85 : 0.5);
            cairo_rectangle(cr, cell.x, cell.y, cell.w, cell.h);
            cairo_fill(cr);
        }
    }
    // A position of 6 out of 24 lies a quarter of the way along; anything past 24 stays at the
    // right edge.
    if (v.playhead >= 0) {
        const double x =
            l.strip.x + l.strip.w * std::min(v.playhead, double(kBarCount)) / kBarCount;
        set(cr, kText);
        cairo_rectangle(cr, x - 1, l.strip.y, 2, l.strip.h);
        cairo_fill(cr);
    }
}

// Maps -60..0 dB linearly onto 0..1: a peak of 1.0 gives 1, 0.1 is -20 dB and gives about 0.67,
// and 0.001 or less gives 0.
double meter_fill(float peak) {
    // Written as a negation so that NaN is caught too, which the clamp would let through.
    if (!(peak > 0)) return 0;
    const double db = 20.0 * std::log10(double(peak));
    return std::clamp((db + 60.0) / 60.0, 0.0, 1.0);
}

void paint_channels(cairo_t* cr, const ViewState& v) {
    const Layout& l = layout();
    for (int k = 0; k < kStemCount; ++k) {
        const std::size_t i = std::size_t(k);
        fill_rounded(cr, l.strips[i], 6, kPanel);
        Rect head{l.strips[i].x, l.strips[i].y + 6, l.strips[i].w, 26};
        text(cr, kStemNames[k], head, 15, kStemColours[k], Align::left);
        text(cr, v.fader_texts[i], head, 13, kText, Align::right);

        const Rect& track = l.fader_tracks[i];
        const double value = std::clamp(double(v.faders[i]), 0.0, 1.0);
        // The groove's centre is 10 below the track's top, the same height as the knob's centre.
        fill_rounded(cr, Rect{track.x, track.y + 8, track.w, 4}, 2, kPanelLight);
        if (value > 0)
            fill_rounded(cr, Rect{track.x, track.y + 8, track.w * value, 4}, 2, kStemColours[k]);
        set(cr, kText);
        cairo_arc(cr, track.x + track.w * value, track.y + 10, 8, 0, 2 * kPi);
        cairo_fill(cr);

        const Rect& meter = l.meters[i];
        fill_rounded(cr, meter, 3, kPanelLight);
        const double fill = meter_fill(v.meters[i]);
        // The width stops growing at 0 dB, so a peak of 1.0 or more is also shown in red.
        if (fill > 0) {
            fill_rounded(cr, Rect{meter.x, meter.y, meter.w * fill, meter.h}, 3,
                         v.meters[i] >= 1.0f ? Colour{0.9, 0.2, 0.2} : kStemColours[k]);
        }
    }
}

void paint_menu(cairo_t* cr, const ViewState& v) {
    const Layout& l = layout();
    const Rect first = l.menu_items[0];
    // Sized from the first item alone, so the items must be stacked without gaps at equal heights.
    const Rect all{first.x - 2, first.y - 2, first.w + 4, first.h * kSoundCount + 4};
    fill_rounded(cr, all, 6, kPanelLight);
    for (int i = 0; i < kSoundCount; ++i) {
        const Rect& item = l.menu_items[std::size_t(i)];
        // An out-of-range sound is harmless here: no item is highlighted.
        if (i == v.sound) fill_rounded(cr, item, 4, kPanel);
        text(cr, std::string(kSoundStyles[std::size_t(i)].name), item, 14,
             i == v.sound ? kAccent : kText, Align::left);
    }
}

}  // namespace

void paint(cairo_t* cr, const ViewState& view, double scale, const Typeface& typeface) {
    // Paired with the restore at the end, so the caller gets its own scale, font and colour back.
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    set(cr, kBackground);
    cairo_paint(cr);
    if (typeface.face()) cairo_set_font_face(cr, typeface.face());
    paint_header(cr, view);
    paint_strip(cr, view);
    paint_channels(cr, view);
    if (view.menu_open) paint_menu(cr, view);
    cairo_restore(cr);
}

}  // namespace daxen::gui
