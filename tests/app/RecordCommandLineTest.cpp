// The recording's options and --seed on the command line: what they read,
// with the panel's reading rules for the settings, and what is a misuse.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestSupport.h"
#include "app/CommandLine.h"
#include "app/RecordingView.h"
#include "model/DynamicNetwork.h"
#include "view/NetworkPainter.h"

namespace {

using Args = std::vector<std::string>;

// A clock that is never played.
// What a recording's settings come to: the command line's settings handed
// to a model and to the view's stand-in.
struct Applied {
  // Members are built in the order they are declared, so this order has to stay: the clock is made
  // from the ticks, and the view from the paint settings and the clock.
  TickCounter ticks;
  Playback clock{ticks};
  NetworkPaintSettings paint;
  RecordingView view{paint, clock};
  DynamicNetwork model;

  explicit Applied(const CommandLine& line) { applySettings(line.settings, {nullptr, &view, &model}); }
};

// Puts the options between the arguments a recording cannot do without and the data set, so that a
// misuse can only come from the options. For {"--size", "1280"} it gives --record out --frames 3
// --size 1280 data.tsv.
Args recording(Args options) {
  Args arguments{"--record", "out", "--frames", "3"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("data.tsv");
  return arguments;
}

}  // namespace

TEST(RecordCommandLine, ReadsTheRecordingAndItsDefaults) {
  // The data set may stand before the options, and a value may follow "=" or be the next argument.
  const CommandLine line = parseCommandLine({"data.tsv", "--frames=12", "--record", "movie.mp4"});
  ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
  // ASSERT rather than EXPECT, since the lines below dereference the optional request.
  ASSERT_TRUE(line.record);
  EXPECT_EQ(line.dataSet, "data.tsv");
  EXPECT_EQ(line.record->out, "movie.mp4");
  EXPECT_EQ(line.record->frames, 12);
  EXPECT_EQ(line.record->size, (FrameSize{1280, 720}));
  // Not given is kept apart from every value: both of these stay empty instead of holding a
  // default.
  EXPECT_FALSE(line.record->ticksPerFrame);
  EXPECT_FALSE(line.record->playFrom);
  EXPECT_TRUE(line.record->clock);
  EXPECT_TRUE(line.settings.empty());
  EXPECT_FALSE(line.seed);

  // Without --record nothing is recorded; --seed serves the window too.
  const CommandLine window = parseCommandLine({"--seed", "4294967295", "data.tsv"});
  ASSERT_EQ(window.action, CommandLine::Action::Run) << window.error;
  EXPECT_FALSE(window.record);
  // The largest seed, 2^32 - 1. One more is refused, as the misuse cases below check.
  EXPECT_EQ(window.seed, 4294967295u);
}

TEST(RecordCommandLine, ReadsTheSettingsAsThePanelReadsItsFields) {
  // Sets a known local zone first, so that the readings below do not depend on the machine's own.
  dynnet_test::setTimeZone("UTC0");
  const CommandLine line = parseCommandLine(recording({
      "--size", "640x360", "--ticks-per-frame", "9", "--no-clock", "--seed=0",
      "--play-from", "2004-06-07 08:00:00",
      // Lenient numbers: the leading number, the rest ignored; none is 0.
      "--point-size", "7px", "--model-frame-skip", "-3", "--repel-frame-skip", "many",
      "--spring-constant", "0.1", "--repel-force", "-1e40", "--animation-rate=0.5s",
      // Rectangles: the first four numbers, a missing one 0.
      "--drawing-bounds", "{{-1, -2}, {3, 4}}", "--init-region", "5 6",
  }));
  ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
  const RecordRequest& r = *line.record;
  EXPECT_EQ(r.size, (FrameSize{640, 360}));
  EXPECT_EQ(r.ticksPerFrame, 9);
  EXPECT_FALSE(r.clock);
  // A seed of 0 is a given seed, not a missing one: the optional holds 0 here but is empty when
  // there is no --seed.
  EXPECT_EQ(line.seed, 0u);
  // The time is read once the zone of --utc or --tz is in force.
  ASSERT_EQ(r.playFrom, "2004-06-07 08:00:00");
  // 7 June 2004 is day 12576 after 1 January 1970: 12576 * 86400 + 8 * 3600 = 1086595200.
  EXPECT_EQ(playFromTime(*r.playFrom, TimeZone::utc()), 1086595200.0);
  dynnet_test::setTimeZone("EST5");
  // EST5 lies five hours behind UTC, so 08:00 there is 13:00 UTC, 18000 seconds later. The request
  // holds only the text, which is why one parsed line can give both times.
  EXPECT_EQ(playFromTime(*r.playFrom, TimeZone::local()), 1086595200.0 + 5 * 3600);
  EXPECT_EQ(playFromTime(*r.playFrom, TimeZone::utc()), 1086595200.0);
  dynnet_test::setTimeZone("UTC0");
  const Applied applied(line);
  EXPECT_EQ(applied.view.pointSize(), 7);
  // A negative skip is stored as read, neither refused nor raised to 0.
  EXPECT_EQ(applied.view.modelFrameSkip(), -3);
  EXPECT_EQ(applied.model.repelFrameSkip(), 0);
  EXPECT_EQ(applied.model.springConstant(), 0.1f);  // the double narrowed to the nearest float
  // -1e40 fits a double but lies beyond the largest float, about 3.4e38, so narrowing it gives
  // minus infinity.
  EXPECT_EQ(applied.model.repelForce(), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(applied.view.animationRate(), 0.5f);
  EXPECT_EQ(applied.view.drawingBounds(), (Rect{{-1.0f, -2.0f}, {3.0f, 4.0f}}));
  // The two numbers given fill the origin and the missing ones leave a size of 0 by 0.
  EXPECT_EQ(applied.model.initRegion(), (Rect{{5.0f, 6.0f}, {0.0f, 0.0f}}));

  // A later value of a setting replaces an earlier one.
  const Applied twice(parseCommandLine(recording({"--point-size", "3", "--point-size=5"})));
  EXPECT_EQ(twice.view.pointSize(), 5);

  // Every setting is an option of the window too.
  const CommandLine window = parseCommandLine({"--point-size", "8", "--line-color=white", "data.tsv"});
  ASSERT_EQ(window.action, CommandLine::Action::Run) << window.error;
  EXPECT_FALSE(window.record);
  const Applied shown(window);
  EXPECT_EQ(shown.view.pointSize(), 8);
  EXPECT_EQ(shown.view.lineColor(), QColor(Qt::white));

  // Seconds since 1970 serve as the time too.
  const CommandLine seconds = parseCommandLine(recording({"--play-from", "1086595200.5"}));
  ASSERT_EQ(seconds.action, CommandLine::Action::Run) << seconds.error;
  // A plain number of seconds means the same in any zone, and its fraction is kept. A double holds
  // .5 exactly, so comparing with EXPECT_EQ is sound.
  EXPECT_EQ(playFromTime(*seconds.record->playFrom, TimeZone::local()), 1086595200.5);

  // The reading options go with a recording as with the window.
  const CommandLine zone = parseCommandLine(recording({"--utc", "--format", "csv"}));
  ASSERT_EQ(zone.action, CommandLine::Action::Run) << zone.error;
  EXPECT_TRUE(zone.utc);
  EXPECT_TRUE(zone.record);
}

TEST(RecordCommandLine, ReadsColoursInEachForm) {
  // Float components are scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.25 gives 63.75
  // and so 64. The eight-digit form has alpha last, whereas QColor's own reading of eight digits
  // takes alpha first.
  const struct {
    const char* text;
    int red, green, blue, alpha;  // 0 to 255
  } cases[] = {
      {"#ff8000", 255, 128, 0, 255},
      {"#ff800040", 255, 128, 0, 64},  // alpha last
      {"steelblue", 70, 130, 180, 255},
      {"1,0.5,0", 255, 128, 0, 255},
      {"0, 0, 1, 0.25", 0, 0, 255, 64},
  };
  for (const auto& c : cases) {
    const std::optional<QColor> color = colorFromText(c.text);
    // Stops the test on an unread colour, as the checks below dereference the optional.
    ASSERT_TRUE(color) << c.text;
    EXPECT_EQ(color->red(), c.red) << c.text;
    EXPECT_EQ(color->green(), c.green) << c.text;
    EXPECT_EQ(color->blue(), c.blue) << c.text;
    EXPECT_EQ(color->alpha(), c.alpha) << c.text;
  }
  // Components as floats give the colour the view makes of them: the
  // default line colour is (0.1, 0.1, 0.1, 0.2).
  EXPECT_EQ(colorFromText("0.1,0.1,0.1,0.2"), NetworkPaintSettings().lineColor);
  // Compares an optional with a plain colour: a text that could not be read gives an empty
  // optional, which equals no colour, so the check fails.
  EXPECT_EQ(colorFromText("red"), NetworkPaintSettings().pointColor);

  // Unlike the lenient number settings, a colour is read whole or refused. Two or five components,
  // an empty one, one outside 0 to 1 and characters left over, as in "0.5x", each make the text
  // invalid.
  for (const char* bad : {"", "nocolour", "#12345", "#gg0000", "1,0", "1,0,0,1,1", "1,2,0", "1,,0",
                          "0.5x,0,0", "-0.1,0,0"}) {
    EXPECT_FALSE(colorFromText(bad)) << bad;
  }
}

TEST(RecordCommandLine, MisusesNameWhatIsWrong) {
  // The recording's own options are strict where settings such as --point-size are lenient: "3x"
  // is no frame count, and a space after "1280x720" spoils the size. The bounded settings give a
  // reason for each refusal; "nan" has one of its own, as it is neither below the smallest nor
  // above the largest value.
  const struct {
    Args arguments;
    // Only a part of the message has to match, so a case can pin just the option's name or the
    // whole reason.
    const char* errorMentions;
  } cases[] = {
      {recording({"--size", "1280"}), "--size"},
      {recording({"--size", "1280x720 "}), "--size"},
      {recording({"--size", "0x720"}), "--size"},
      {recording({"--ticks-per-frame", "0"}), "--ticks-per-frame"},
      {recording({"--ticks-per-frame", "-4"}), "--ticks-per-frame"},
      {recording({"--seed", "-1"}), "--seed"},
      {recording({"--seed", "4294967296"}), "--seed"},
      {recording({"--play-from", "yesterday"}), "--play-from"},
      {recording({"--point-color", "#12"}), "invalid value '#12' for --point-color"},
      {{"--line-color", "nocolour", "data.tsv"}, "--line-color"},
      {recording({"--node-repulsion", "-1"}), "invalid value '-1' for --node-repulsion: below 0"},
      {recording({"--node-repulsion", "nan"}), "--node-repulsion: not a number"},
      {recording({"--node-repulsion", "1e30"}), "--node-repulsion: above the largest, 1e6"},
      {recording({"--center-pull", "inf"}), "--center-pull: above the largest, 100"},
      {recording({"--repulsion-theta", "-0.5"}), "--repulsion-theta: below 0"},
      {{"data.tsv", "--point-size"}, "'--point-size' needs a value"},
      {recording({"--no-clock=yes"}), "--no-clock"},
      {recording({"--play"}), "--play"},
      {{"--record", "out", "--frames", "0", "data.tsv"}, "--frames"},
      {{"--record", "out", "--frames", "3x", "data.tsv"}, "--frames"},
      {{"--record", "out", "data.tsv"}, "--frames"},
      {{"--record", "out", "--frames", "3"}, "DATASET"},
      {{"--record", "", "--frames", "3", "data.tsv"}, "--record"},
      {{"--frames", "3", "data.tsv"}, "--record"},
      {{"data.tsv", "--record"}, "--record"},
      {{"--record", "out", "--frames", "3", "--unknown", "data.tsv"}, "--unknown"},
  };
  for (const auto& c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::Misuse) << ::testing::PrintToString(c.arguments);
    EXPECT_NE(line.error.find(c.errorMentions), std::string::npos)
        << ::testing::PrintToString(c.arguments) << ": " << line.error;
  }
  // The first --help still decides.
  EXPECT_EQ(parseCommandLine({"--record", "out", "--help"}).action, CommandLine::Action::Help);
  // The recording's usage has to appear in the full help word for word, as one unbroken piece.
  EXPECT_NE(helpText().find(recordUsageText()), std::string::npos);
}

// The activity look turns the repulsion, the centre pull and the node rules
// on; a value given beside the look, before or after it, wins over the look's.
TEST(RecordCommandLine, ASettingBesideALookOverridesItWhereverItStands) {
  struct Case {
    Args options;
    float repulsion, pull;
    NodeSizeRule size;
    NodeColorRule color;
    int32_t labels;
    bool follow;
  };
  // The expected repulsion and pull come from the look itself, so new values for it need no change
  // to the cases. Its 10 labels, its node rules and its following are written out and would need
  // one.
  const LookValues look = lookValuesFor(Look::kActivity, 0.0, 0.0);
  constexpr auto kActivity = NodeSizeRule::Activity;
  constexpr auto kRecency = NodeColorRule::Recency;
  // The cases with an option before --look are the telling ones. If settings were simply applied
  // from left to right, the activity look would overwrite the 0.002 given before it, and the
  // classic look would turn --follow off again.
  const Case cases[] = {
      {{"--look", "activity"}, look.nodeRepulsion, look.centerPull, kActivity, kRecency, 10, true},
      {{"--node-repulsion", "0.002", "--look", "activity"}, 0.002f, look.centerPull, kActivity, kRecency, 10, true},
      {{"--look", "activity", "--center-pull", "0.5"}, look.nodeRepulsion, 0.5f, kActivity, kRecency, 10, true},
      {{"--node-size", "fixed", "--look", "activity", "--labels", "3"},
       look.nodeRepulsion, look.centerPull, NodeSizeRule::Fixed, kRecency, 3, true},
      {{"--look", "activity", "--node-color", "group", "--labels", "0"},
       look.nodeRepulsion, look.centerPull, kActivity, NodeColorRule::Group, 0, true},
      {{"--look", "classic"}, 0.0f, 0.0f, NodeSizeRule::Fixed, NodeColorRule::Fixed, 0, false},
      {{"--follow", "--look", "classic"}, 0.0f, 0.0f, NodeSizeRule::Fixed, NodeColorRule::Fixed, 0, true},
  };
  for (const Case& c : cases) {
    const CommandLine line = parseCommandLine(recording(c.options));
    ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
    TickCounter ticks;
    Playback clock{ticks};
    NetworkPaintSettings paint;
    RecordingView view{paint, clock};
    DynamicNetwork model;
    // Applied leaves its clock without a model. Here the clock has one before the settings are
    // applied.
    clock.setModel(&model);
    applySettings(line.settings, {nullptr, &view, &model});
    const std::string options = ::testing::PrintToString(c.options);
    // The comparison is exact: the text "0.002" has to end up as the same float as the literal
    // 0.002f.
    EXPECT_EQ(model.nodeRepulsion(), c.repulsion) << options;
    EXPECT_EQ(model.centerPull(), c.pull) << options;
    // The repulsion and the pull are read from the model. The node rules, the labels and the
    // following are fields of the picture, so they are read from `paint`, which the view writes
    // to.
    EXPECT_EQ(paint.nodeSize, c.size) << options;
    EXPECT_EQ(paint.nodeColor, c.color) << options;
    EXPECT_EQ(paint.labels, c.labels) << options;
    EXPECT_EQ(paint.followNodes, c.follow) << options;
  }
}
