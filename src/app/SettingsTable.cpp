/*
 * Describes the program's settings as rows of one table, then looks rows up by name and applies
 * the values given for them. A row joins a name, help and default with a reading rule and a getter
 * and setter, so the command line and the panel share a single description. Text runs through the
 * rule's parse, which gives a value or a reason for refusal, and the value goes to the owner's
 * setter. The small structs and functions ahead of the table supply the rules with names and
 * conversions; the colour functions at the end serve the colour rule.
 */
#include "app/SettingsTable.h"

#include "model/Duration.h"
#include "model/Look.h"

#include <QString>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// The position in this array is also the combo box index: Choice fills the box in this order and
// reads the pick back by index, so box and command line stay in step. The strings are the words
// the command line takes and the help joins as "fixed|activity"; renaming one changes the option's
// accepted values.
struct NodeSizeNames {
  using Value = NodeSizeRule;
  // Each std::pair decays its literal to const char*, so names of different lengths still give
  // pairs of one type, which std::array needs to deduce its element type.
  static constexpr std::array choices{std::pair{"fixed", NodeSizeRule::Fixed},
                                      std::pair{"activity", NodeSizeRule::Activity}};
};

// In a recording a look sets fixed or recency and never group, so colouring by group has to come
// from this setting, which applySettings applies after the look.
struct NodeColorNames {
  using Value = NodeColorRule;
  static constexpr std::array choices{std::pair{"fixed", NodeColorRule::Fixed},
                                      std::pair{"recency", NodeColorRule::Recency},
                                      std::pair{"group", NodeColorRule::Group}};
};

}  // namespace

namespace {

// A window: 0, a duration, or all.
Parsed<double> windowFromText(const std::string& text) {
  // The true admits "all", read as an infinite length.
  const DurationReading reading = readDuration(text, true);
  // The reader's own reason is passed on, so the command line or the panel can say why the text
  // was refused while the setting in force stays.
  if (!reading.seconds) return Parsed<double>::refused(reading.reason);
  return Parsed<double>::ok(*reading.seconds);
}
// The panel's field shows this text and its content is parsed again after an edit, so the form
// written here has to be one that windowFromText accepts.
std::string windowText(const double& seconds) { return durationText(seconds); }

// A speed: data time a second of playback, a duration; empty, "none" or 0
// for none, the clock of stamps (the panel's field then stands empty).
Parsed<double> speedFromText(const std::string& text) {
  // For an empty text find_first_not_of also gives npos, so "" and "   " both mean 0 here. This
  // check has to come before the duration reading, since a cleared panel field is a valid way to
  // turn the speed off and not a misreading.
  if (text.find_first_not_of(' ') == std::string::npos || text == "none") return Parsed<double>::ok(0.0);
  // Here "all" is not admitted, as an infinite speed would give no usable step. As an example,
  // "1d" is 86400 data seconds per second, which at the default animation rate of 0.0003 s moves
  // each tick on by 25.92 s.
  const DurationReading reading = readDuration(text, false);
  if (!reading.seconds) return Parsed<double>::refused(reading.reason);
  return Parsed<double>::ok(*reading.seconds);
}
// Zero is written as an empty text, which speedFromText reads back as 0, so showing and rereading
// the field leaves the clock of stamps in force.
std::string speedText(const double& seconds) { return seconds > 0.0 ? durationText(seconds) : ""; }

struct NodeLifeNames {
  using Value = NodeLifeRule;
  // Text is matched against these names exactly, case included, and a value is written back as the
  // first name that carries it, so names and values should both stay unique.
  static constexpr std::array choices{std::pair{"all", NodeLifeRule::kAll},
                                      std::pair{"seen", NodeLifeRule::kSeen},
                                      std::pair{"active", NodeLifeRule::kActive}};
};

// Choosing one of these writes several other settings at once, which is why applySettings treats
// this row apart from the rest.
struct LookNames {
  using Value = Look;
  static constexpr std::array choices{std::pair{"classic", Look::kClassic},
                                      std::pair{"activity", Look::kActivity}};
};

// These names decide where a node goes when it is first shown; they are listed in the panel and in
// the help in this order.
struct PlacementNames {
  using Value = NewNodePlacement;
  static constexpr std::array choices{std::pair{"keep", NewNodePlacement::kKeep},
                                      std::pair{"near", NewNodePlacement::kNear}};
};

}  // namespace

// Gives the same table at every call, so pointers to its rows stay valid while the program runs.
// View rows use generic lambdas because they are applied to the window's view or to a
// RecordingView: a getter or setter named in such a row must exist on both. Paint rows name a
// NetworkPaintSettings field instead and need no accessor pair of their own.
const SettingsTable& settingsTable() {
  using namespace rule;
  using G = PanelGroup;
  // Built once, on the first call, and const from then on; the language makes that first
  // construction happen once even when threads race to it.
  static const SettingsTable table{
      // Animation
      viewSetting<FloatText>(
          {.name = "animation-rate", .label = "Animation rate (s):", .group = G::Animation,
           .defaultText = "0.0003",
           .help = "seconds between two ticks of the clock (no effect on a recording's frames: "
                   "they follow ticks, not time)"},
          [](const auto& v) { return v.animationRate(); }, [](auto& v, float x) { v.setAnimationRate(x); }),
      viewSetting<IntText>(
          {.name = "model-frame-skip", .label = "Model frame skip:", .group = G::Animation,
           .defaultText = "2",
           .help = "each cycle makes this many plus one steps of 0.1 s, then jumps to the next time stamp"},
          [](const auto& v) { return v.modelFrameSkip(); }, [](auto& v, int32_t x) { v.setModelFrameSkip(x); }),
      viewSetting<ParsedText<double, &speedFromText, &speedText>>(
          {.name = "speed", .label = "Speed (per s):", .group = G::Animation, .defaultText = "none",
           .help = "data time that passes per second of playback (1d, 6h, 90s, ...): each tick moves "
                   "on by speed × animation rate, never jumping to a time stamp; none (or empty): the "
                   "clock of time stamps",
           .valueName = "D"},
          [](const auto& v) { return v.speed(); }, [](auto& v, double x) { v.setSpeed(x); }),
      modelSetting<ParsedText<double, &windowFromText, &windowText>>(
          {.name = "window", .label = "Time window:", .group = G::Animation, .defaultText = "0",
           .help = "the active edges: 0, those of the latest time stamp; a duration (90s, 30m, 36h, "
                   "7d, 2w, or seconds), every edge of that long up to the time; all, every edge up "
                   "to the time",
           .valueName = "D"},
          [](const auto& m) { return m.timeWindow(); }, [](auto& m, double x) { m.setTimeWindow(x); }),
      // Layout
      modelSetting<FloatText>(
          {.name = "repel-force", .label = "Repel force:", .group = G::Layout, .defaultText = "0.00004",
           .help = "distance every node is pushed away from the centroid at each push"},
          [](const auto& m) { return m.repelForce(); }, [](auto& m, float x) { m.setRepelForce(x); }),
      modelSetting<IntText>(
          {.name = "repel-frame-skip", .label = "Repel frame skip:", .group = G::Layout, .defaultText = "20",
           .help = "layout steps between two pushes away from the centroid"},
          [](const auto& m) { return m.repelFrameSkip(); }, [](auto& m, int32_t x) { m.setRepelFrameSkip(x); }),
      modelSetting<FloatText>(
          {.name = "spring-constant", .label = "Spring constant:", .group = G::Layout, .defaultText = "2",
           .help = "stiffness of the springs along the active edges"},
          [](const auto& m) { return m.springConstant(); }, [](auto& m, float x) { m.setSpringConstant(x); }),
      modelSetting<RectText>(
          {.name = "init-region", .label = "Initial region:", .group = G::Layout,
           .defaultText = "{{0, 0}, {1, 1}}",
           .help = "rectangle '{{x, y}, {width, height}}' in which nodes are placed"},
          [](const auto& m) { return m.initRegion(); }, [](auto& m, Rect r) { m.setInitRegion(r); }),
      modelSetting<StrengthText<ManyBody::kMaxRepulsion>>(
          {.name = "node-repulsion", .label = "Node repulsion:", .group = G::Layout, .defaultText = "0",
           .help = "push of every node away from every other, this strength over their distance "
                   "(0: off; try 0.0001)"},
          [](const auto& m) { return m.nodeRepulsion(); }, [](auto& m, float x) { m.setNodeRepulsion(x); }),
      modelSetting<StrengthText<10.0f>>(
          {.name = "repulsion-theta", .label = "Repulsion angle:", .group = G::Layout,
           .defaultText = "0.9",
           .help = "opening angle of the repulsion's Barnes-Hut tree: 0 takes every pair one by one "
                   "(exact, slow), larger is coarser"},
          [](const auto& m) { return m.repulsionTheta(); }, [](auto& m, float x) { m.setRepulsionTheta(x); }),
      modelSetting<StrengthText<ManyBody::kMaxCenterPull>>(
          {.name = "center-pull", .label = "Centre pull:", .group = G::Layout, .defaultText = "0",
           .help = "pull of every node toward the centre of the initial region, this strength times "
                   "its distance (0: off; try 0.05)"},
          [](const auto& m) { return m.centerPull(); }, [](auto& m, float x) { m.setCenterPull(x); }),
      modelSetting<Choice<PlacementNames>>(
          {.name = "place-new", .label = "New nodes:", .group = G::Layout, .defaultText = "keep",
           .help = "where a node shown for the first time goes: keep, where the layout has it; near, "
                   "beside the first partner its first edge names"},
          [](const auto& m) { return m.placeNew(); }, [](auto& m, NewNodePlacement p) { m.setPlaceNew(p); }),
      // Drawing
      viewSetting<RectText>(
          {.name = "drawing-bounds", .label = "Drawing bounds:", .group = G::Drawing,
           .defaultText = "{{-0.5, -0.5}, {2, 2}}",
           .help = "rectangle '{{x, y}, {width, height}}' of the model plane that fills the view"},
          [](const auto& v) { return v.drawingBounds(); }, [](auto& v, Rect r) { v.setDrawingBounds(r); }),
      viewSetting<IntText>(
          {.name = "point-size", .label = "Point size:", .group = G::Drawing, .defaultText = "4",
           .help = "diameter of the node points in pixels"},
          [](const auto& v) { return v.pointSize(); }, [](auto& v, int32_t x) { v.setPointSize(x); }),
      viewSetting<Colour>(
          {.name = "point-color", .label = "Point colour:", .group = G::Drawing, .defaultText = "red",
           .help = "colour of the nodes"},
          [](const auto& v) { return v.pointColor(); }, [](auto& v, const QColor& c) { v.setPointColor(c); }),
      viewSetting<Colour>(
          {.name = "line-color", .label = "Line colour:", .group = G::Drawing, .defaultText = "0.1,0.1,0.1,0.2",
           .help = "colour of the active edges"},
          [](const auto& v) { return v.lineColor(); }, [](auto& v, const QColor& c) { v.setLineColor(c); }),
      viewSetting<Flag>(
          {.name = "fade", .label = "Fade lines", .group = G::Drawing, .defaultText = "off",
           .help = "lines fade out as their edges age through the time window (not with a window "
                   "of 0 or all)"},
          [](const auto& v) { return v.fadeEdges(); }, [](auto& v, bool x) { v.setFadeEdges(x); }),
      viewSetting<Choice<LookNames>>(
          {.name = "look", .label = "Look:", .group = G::Drawing, .defaultText = "classic",
           .help = "several settings at once, worked out again for every data set: classic, the "
                   "defaults; activity, a window of about a fiftieth of the span, the whole span in "
                   "a minute, fading, nodes from their first edge on placed beside their first "
                   "partner, a light line colour (options given on the command line win over it)"},
          [](const auto& v) { return v.look(); }, [](auto& v, Look l) { v.setLook(l); }),
      modelSetting<Choice<NodeLifeNames>>(
          {.name = "show-nodes", .label = "Show nodes:", .group = G::Drawing, .defaultText = "all",
           .help = "which nodes are drawn and picked: all; seen, from their first edge on; active, "
                   "those an active edge names"},
          [](const auto& m) { return m.nodeLife(); }, [](auto& m, NodeLifeRule r) { m.setNodeLife(r); }),
      paintSetting<Choice<NodeSizeNames>, &NetworkPaintSettings::nodeSize>(
          {.name = "node-size", .label = "Node size:", .group = G::Drawing, .defaultText = "fixed",
           .help = "fixed: the point size; activity: a node's area grows with its active edges, "
                   "from the point size to the largest, drawn round"}),
      paintSetting<IntText, &NetworkPaintSettings::maxPointSize>(
          {.name = "max-point-size", .label = "Largest node:", .group = G::Drawing, .defaultText = "24",
           .help = "diameter in pixels of the busiest node when nodes are sized by activity"}),
      paintSetting<Choice<NodeColorNames>, &NetworkPaintSettings::nodeColor>(
          {.name = "node-color", .label = "Node colour:", .group = G::Drawing, .defaultText = "fixed",
           .help = "fixed: the point colour; recency: the time since the node's last edge (viridis, "
                   "yellow now); group: the node's group (grey for none)"}),
      paintSetting<IntText, &NetworkPaintSettings::labels>(
          {.name = "labels", .label = "Labels:", .group = G::Drawing, .defaultText = "0",
           .help = "names of this many shown nodes with the most active edges, beside them"}),
      paintSetting<FreeText, &NetworkPaintSettings::title>(
          {.name = "title", .label = "Title:", .group = G::Drawing, .defaultText = "",
           .help = "a title at the top left of the picture"}),
      viewSetting<Flag>(
          {.name = "follow", .label = "Follow the nodes", .group = G::Drawing, .defaultText = "off",
           .help = "the view glides to keep the shown nodes in sight (F; a zoom or pan turns it off)"},
          [](const auto& v) { return v.follow(); }, [](auto& v, bool on) { v.setFollow(on); }),
  };
  return table;
}

// The std::string has to come first, as two C strings cannot be joined with +. The row named
// "point-size" gives "--point-size".
std::string Setting::option() const { return std::string("--") + info.name; }

// Turns the dashed name into camel case by dropping each dash and raising the letter after it:
// "repel-frame-skip" becomes "repelFrameSkip". Renaming a row therefore renames its widget as
// well.
std::string Setting::widgetName() const {
  std::string name;
  bool upper = false;
  for (const char* c = info.name; *c != '\0'; ++c) {
    if (*c == '-') {
      upper = true;
    } else {
      // The cast to unsigned char is needed because toupper is undefined for negative values other
      // than EOF.
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
      upper = false;
    }
  }
  return name;
}

// Expects the name without its leading dashes and matches it exactly. The result points into the
// table passed in, so that table must outlive it; an unknown name gives nullptr, which callers
// have to check for.
const Setting* findSetting(const std::string& name, const SettingsTable& table) {
  for (const Setting& row : table) {
    if (name == row.info.name) return &row;
  }
  return nullptr;
}

void applySettings(const std::vector<GivenSetting>& given, const SettingTargets& targets) {
  // A look first: a setting given beside it, before or after it, overrides
  // the look's value for that setting.
  auto isLook = [](const GivenSetting& value) { return std::string(value.setting->info.name) == "look"; };
  // If several looks are given, they are applied in order and the last one stands.
  for (const GivenSetting& value : given) {
    if (isLook(value)) value.setting->apply(targets, value.text);
  }
  // The given order is kept here too, so of two values for one setting the later wins. With
  // "--fade=off --look=activity" the look writes its own fade value in the first pass, and this
  // pass then sets fading off.
  for (const GivenSetting& value : given) {
    if (!isLook(value)) value.setting->apply(targets, value.text);
  }
}

// ---- Colours as text -----------------------------------------------------------

namespace {

// One number and nothing else but spaces around it, as strtod reads it.
std::optional<double> wholeDecimal(std::string text) {
  // Both start and end point into this function's own copy of the text, so they hold until it
  // returns.
  const char* start = text.c_str();
  while (*start == ' ') ++start;
  char* end = nullptr;
  const double value = cLocaleStrtod(start, &end);
  // No digits were taken: the part is empty or only spaces, like the middle one of "1,,0".
  if (end == start) return std::nullopt;
  while (*end == ' ') ++end;
  // Anything left after the number refuses the whole part, so "0.5x" is not quietly read as 0.5.
  if (*end != '\0') return std::nullopt;
  return value;
}

// An empty text passes, so the caller has to check the length itself.
bool isHex(const std::string& text) {
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

// Tries the forms in a fixed order: a comma means components, then eight hex digits with alpha
// last, then whatever QColor itself can read. A text with a comma is never tried as a name.
std::optional<QColor> colorFromText(const std::string& text) {
  if (text.find(',') != std::string::npos) {
    // Alpha starts at 1, so "1,0,0" is opaque red.
    float parts[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    size_t count = 0;
    size_t start = 0;
    // The <= matters: after a trailing comma start equals the size, and one more round finds an
    // empty part and refuses the text. Without one, the last part moves start past the size: for
    // "1,0,0" it goes 0, 2, 4, 6 and the loop ends.
    while (start <= text.size()) {
      const size_t comma = std::min(text.find(',', start), text.size());
      // Checked before the store below, so a fifth component is refused and never written past the
      // array.
      if (count == 4) return std::nullopt;
      const auto part = wholeDecimal(text.substr(start, comma - start));
      // Written as a negated range so that NaN, for which every comparison is false, is refused
      // too.
      if (!part || !(*part >= 0.0 && *part <= 1.0)) return std::nullopt;
      parts[count++] = static_cast<float>(*part);
      start = comma + 1;
    }
    if (count < 3) return std::nullopt;
    return QColor::fromRgbF(parts[0], parts[1], parts[2], parts[3]);
  }
  // Has to come before QColor's own reading, which takes nine characters as "#aarrggbb" with alpha
  // first and would mix up the components.
  if (text.size() == 9 && text[0] == '#' && isHex(text.substr(1))) {
    // The hex check has ruled out signs and prefixes, and eight digits fit in 32 bits. "#ff000080"
    // splits into red 255, green 0, blue 0 and alpha 128.
    const unsigned long value = std::strtoul(text.c_str() + 1, nullptr, 16);
    return QColor(static_cast<int>((value >> 24) & 0xff), static_cast<int>((value >> 16) & 0xff),
                  static_cast<int>((value >> 8) & 0xff), static_cast<int>(value & 0xff));
  }
  const QColor color = QColor::fromString(QString::fromStdString(text));
  // QColor reports an unknown name as an invalid colour; it becomes no value here, which the
  // colour rule turns into a refusal listing the accepted forms.
  if (!color.isValid()) return std::nullopt;
  return color;
}

// Writes a form that colorFromText reads back, at 8 bits a component, so finer decimals given as
// "r,g,b" are rounded.
std::string textFromColor(const QColor& color) {
  // Room for the longest form, "#rrggbbaa", which is nine characters and the closing null.
  char text[10];
  if (color.alpha() == 255) {
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color.red(), color.green(), color.blue());
  } else {
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", color.red(), color.green(), color.blue(),
                  color.alpha());
  }
  return text;
}
