// Where recorded frames go: numbered PNG pictures in a directory, or a
// movie made by ffmpeg; and in every failure nothing under OUT's name and
// no temporary left beside it.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/FrameSink.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using dynnet_test::TempDir;

namespace {

// Frame i of a small recording: a colour of its own, with one white pixel
// at the top-left so that a picture upside down or mirrored shows.
std::vector<uint8_t> frame(FrameSize size, int i) {
  std::vector<uint8_t> rgb(static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3);
  for (size_t p = 0; p < rgb.size(); p += 3) {
    rgb[p] = static_cast<uint8_t>(40 * i);
    rgb[p + 1] = static_cast<uint8_t>(200 - 30 * i);
    rgb[p + 2] = 90;
  }
  rgb[0] = rgb[1] = rgb[2] = 255;
  return rgb;
}

std::set<std::string> namesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Records `count` frames into OUT and finishes; the sink's error otherwise.
std::string record(const std::string& out, FrameSize size, int count) {
  FrameSinkOpening opening = openFrameSink(out, FrameSinkOptions{size});
  if (!opening.sink) return opening.error;
  for (int i = 0; i < count; ++i) {
    if (!opening.sink->addFrame(frame(size, i).data())) return opening.sink->error();
  }
  if (!opening.sink->finish()) return opening.sink->error();
  return {};
}

// What ffprobe reads of a movie: "WIDTHxHEIGHT FRAMES".
std::string probe(const std::string& movie) {
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=width,height,nb_read_frames -of csv=p=0:s=x '" + movie + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "ffprobe did not run";
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  std::string text = got ? line : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == 'x')) text.pop_back();
  return text;
}

}  // namespace

TEST(FrameSink, OutputKindAndSizeText) {
  const std::pair<const char*, FrameSinkKind> kinds[] = {
      {"movie.mp4", FrameSinkKind::Mp4},    {"a/b/Clip.MP4", FrameSinkKind::Mp4},
      {"x.webm", FrameSinkKind::Webm},      {"x.GIF", FrameSinkKind::Gif},
      {"frames", FrameSinkKind::PngDirectory}, {"movie.mp4/", FrameSinkKind::PngDirectory},
      {"frames.png", FrameSinkKind::PngDirectory}, {".mp4x", FrameSinkKind::PngDirectory},
  };
  for (const auto& [out, kind] : kinds) {
    EXPECT_EQ(frameSinkKindFor(out), kind) << out;
  }

  const std::pair<const char*, std::optional<FrameSize>> sizes[] = {
      {"1280x720", FrameSize{1280, 720}}, {"1X1", FrameSize{1, 1}},
      {"16384x16384", FrameSize{16384, 16384}}, {"0640x0480", FrameSize{640, 480}},
      {"16385x10", std::nullopt}, {"0x10", std::nullopt}, {"10x", std::nullopt},
      {"x10", std::nullopt},      {"10", std::nullopt},   {" 10x10", std::nullopt},
      {"10x10 ", std::nullopt},   {"+10x10", std::nullopt}, {"-10x10", std::nullopt},
      {"10x10x10", std::nullopt}, {"1e3x10", std::nullopt}, {"99999999999x1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, size] : sizes) {
    EXPECT_EQ(frameSizeFromText(text), size) << '"' << text << '"';
  }
}

// N frames make N numbered pictures of the asked size, upright, in a new
// directory or in an empty one that exists; nothing else is left beside.
TEST(FrameSink, PngDirectoryHoldsEveryFrameInOrder) {
  TempDir place;
  const FrameSize size{7, 5};
  const std::string fresh = place.path() + "/frames";
  const std::string empty = place.path() + "/empty";
  fs::create_directory(empty);
  for (const std::string& out : {fresh, empty + "/"}) {
    SCOPED_TRACE(out);
    ASSERT_EQ(record(out, size, 3), "");
    EXPECT_EQ(namesIn(out),
              (std::set<std::string>{"frame-000001.png", "frame-000002.png", "frame-000003.png"}));
    for (int i = 0; i < 3; ++i) {
      QImage picture;
      ASSERT_TRUE(picture.load(QString::fromStdString(out + "/frame-00000" +
                                                      std::to_string(i + 1) + ".png")));
      EXPECT_EQ(picture.size(), QSize(7, 5));
      EXPECT_FALSE(picture.hasAlphaChannel());
      EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255));
      EXPECT_EQ(picture.pixel(6, 4), qRgb(40 * i, 200 - 30 * i, 90));
    }
  }
  EXPECT_EQ(namesIn(place.path()), (std::set<std::string>{"frames", "empty"}));
}

// The pictures are encoded on threads but written in order: after every
// frame handed in, the files there are frame 1 to some n, with none
// missing; each is, byte for byte, what Qt's PNG writer makes of its frame.
TEST(FrameSink, PngFramesAreWrittenInOrderAsTheWriterEncodesThem) {
  TempDir place;
  const FrameSize size{96, 64};
  const std::string out = place.path() + "/frames";
  FrameSinkOpening opening = openFrameSink(out, FrameSinkOptions{size});
  ASSERT_TRUE(opening.sink) << opening.error;
  const std::string growing = opening.sink->temporaryPath();
  constexpr int kFrames = 60;
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_TRUE(opening.sink->addFrame(frame(size, i % 7).data())) << opening.sink->error();
    const std::set<std::string> names = namesIn(growing);
    std::set<std::string> prefix;
    for (size_t n = 1; n <= names.size(); ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%06zu.png", n);
      prefix.insert(name);
    }
    ASSERT_EQ(names, prefix) << "after frame " << i + 1;
  }
  ASSERT_TRUE(opening.sink->finish()) << opening.sink->error();
  ASSERT_EQ(namesIn(out).size(), static_cast<size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    const std::vector<uint8_t> rgb = frame(size, i % 7);
    const QImage image(rgb.data(), size.width, size.height, size.width * 3, QImage::Format_RGB888);
    QByteArray expected;
    QBuffer buffer(&expected);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "png").write(image));
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", i + 1);
    EXPECT_EQ(bytesOf(fs::path(out) / name), expected.toStdString()) << name;
  }
}

// A frame that cannot be written (its directory gone) fails the recording
// at the call that finds it, naming the frame; nothing is left.
TEST(FrameSink, APngFrameThatCannotBeWrittenFailsTheRecording) {
  TempDir place;
  const FrameSize size{32, 32};
  FrameSinkOpening opening = openFrameSink(place.path() + "/frames", FrameSinkOptions{size});
  ASSERT_TRUE(opening.sink) << opening.error;
  ASSERT_TRUE(opening.sink->addFrame(frame(size, 0).data()));
  fs::remove_all(opening.sink->temporaryPath());
  bool ok = true;
  for (int i = 1; i < 40 && ok; ++i) ok = opening.sink->addFrame(frame(size, i % 7).data());
  ok = ok && opening.sink->finish();
  EXPECT_FALSE(ok);
  EXPECT_NE(opening.sink->error().find("cannot write frame-0000"), std::string::npos)
      << opening.sink->error();
  EXPECT_NE(opening.sink->error().find("No such file or directory"), std::string::npos)
      << opening.sink->error();
  EXPECT_FALSE(opening.sink->addFrame(frame(size, 0).data()));
  EXPECT_FALSE(opening.sink->finish());
  EXPECT_TRUE(namesIn(place.path()).empty());
}

// Two recordings of the same frames are the same files, byte for byte.
TEST(FrameSink, TheSameFramesMakeTheSameFiles) {
  TempDir place;
  const FrameSize size{64, 48};
  for (const char* kind : {"", ".mp4", ".webm", ".gif"}) {
    SCOPED_TRACE(kind);
    const std::string a = place.path() + "/a" + kind;
    const std::string b = place.path() + "/b" + kind;
    ASSERT_EQ(record(a, size, 4), "");
    ASSERT_EQ(record(b, size, 4), "");
    if (*kind == '\0') {
      for (const std::string& name : namesIn(a)) {
        EXPECT_EQ(bytesOf(fs::path(a) / name), bytesOf(fs::path(b) / name)) << name;
      }
    } else {
      EXPECT_EQ(bytesOf(a), bytesOf(b));
    }
  }
}

// Each movie holds every frame at the asked size (read back with ffprobe);
// .webm takes an odd size, which H.264 in 4:2:0 cannot.
TEST(FrameSink, MoviesHoldEveryFrame) {
  TempDir place;
  const std::pair<const char*, FrameSize> movies[] = {
      {"clip.mp4", {64, 48}}, {"clip.webm", {65, 49}}, {"clip.gif", {33, 21}}};
  for (const auto& [name, size] : movies) {
    SCOPED_TRACE(name);
    const std::string out = place.path() + "/" + name;
    ASSERT_EQ(record(out, size, 7), "");
    EXPECT_EQ(probe(out), std::to_string(size.width) + "x" + std::to_string(size.height) + "x7");
  }
  EXPECT_EQ(namesIn(place.path()),
            (std::set<std::string>{"clip.mp4", "clip.webm", "clip.gif"}));
}

// An existing movie file is replaced, but only once the new one is done:
// until then the old one is there unchanged.
TEST(FrameSink, AMovieReplacesTheOldFileOnlyWhenDone) {
  TempDir place;
  const std::string out = place.write("old.gif", "earlier movie");
  FrameSinkOpening opening = openFrameSink(out, FrameSinkOptions{{16, 16}});
  ASSERT_TRUE(opening.sink) << opening.error;
  ASSERT_TRUE(opening.sink->addFrame(frame({16, 16}, 1).data()));
  EXPECT_EQ(bytesOf(out), "earlier movie");
  EXPECT_EQ(namesIn(place.path()).size(), 2u);  // the old file and the temporary
  ASSERT_TRUE(opening.sink->finish()) << opening.sink->error();
  EXPECT_EQ(probe(out), "16x16x1");
  EXPECT_EQ(namesIn(place.path()), (std::set<std::string>{"old.gif"}));
}

// Refused before any frame: a usage error (2) for what the command line
// asked, an I/O error (1) for what the file system or ffmpeg refuse. What
// was at OUT stays as it was and nothing is left beside it.
TEST(FrameSink, RefusalsLeaveNothingBehind) {
  TempDir place;
  const std::string full = place.path() + "/full";
  fs::create_directory(full);
  place.write("full/keep.png", "mine");
  const std::string file = place.write("file", "not a directory");
  fs::create_directory(place.path() + "/dir.mp4");

  struct Case {
    std::string out;
    FrameSinkOptions options;
    int exitStatus;
    const char* says;
  };
  FrameSinkOptions noFfmpeg{{16, 16}};
  noFfmpeg.ffmpeg = "dynnet-test-no-such-ffmpeg";
  const Case cases[] = {
      {place.path() + "/odd.mp4", {{15, 16}}, kRecordUsageError, "even width and height"},
      {place.path() + "/none", {{0, 16}}, kRecordUsageError, "0x16"},
      {place.path() + "/huge", {{16385, 16}}, kRecordUsageError, "16385x16"},
      {"", {{16, 16}}, kRecordUsageError, "names no file"},
      {place.path() + "/..", {{16, 16}}, kRecordUsageError, "names no file"},
      {full, {{16, 16}}, kRecordIoError, "not empty"},
      {file, {{16, 16}}, kRecordIoError, "not a directory"},
      {place.path() + "/dir.mp4", {{16, 16}}, kRecordIoError, "is a directory"},
      {place.path() + "/missing/frames", {{16, 16}}, kRecordIoError, "No such file or directory"},
      {place.path() + "/movie.mp4", noFfmpeg, kRecordIoError, "needs ffmpeg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const FrameSinkOpening opening = openFrameSink(c.out, c.options);
    EXPECT_EQ(opening.sink, nullptr);
    EXPECT_EQ(opening.exitStatus, c.exitStatus);
    EXPECT_NE(opening.error.find(c.says), std::string::npos) << opening.error;
    EXPECT_EQ(opening.error.find('\n'), std::string::npos) << opening.error;
  }
  EXPECT_EQ(namesIn(place.path()), (std::set<std::string>{"full", "file", "dir.mp4"}));
  EXPECT_EQ(namesIn(full), (std::set<std::string>{"keep.png"}));
  EXPECT_EQ(bytesOf(file), "not a directory");
}

// Failing or given up half-way: the temporary goes, OUT never appears. An
// encoder that stops reading (here `false` in ffmpeg's place, a frame
// larger than the pipe holds) is an error, not the end of the program.
TEST(FrameSink, FailureOrGivingUpHalfWayLeavesNothing) {
  TempDir place;
  const FrameSize size{256, 256};
  {
    FrameSinkOptions options{size};
    options.ffmpeg = "false";
    FrameSinkOpening opening = openFrameSink(place.path() + "/broken.mp4", options);
    ASSERT_TRUE(opening.sink) << opening.error;
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) ok = opening.sink->addFrame(frame(size, i).data());
    ok = ok && opening.sink->finish();
    EXPECT_FALSE(ok);
    EXPECT_NE(opening.sink->error().find("exit status 1"), std::string::npos)
        << opening.sink->error();
    EXPECT_FALSE(opening.sink->addFrame(frame(size, 0).data()));
    EXPECT_TRUE(opening.sink->temporaryPath().empty());
  }
  for (const char* name : {"given-up", "given-up.mp4", "given-up.webm"}) {
    FrameSinkOpening opening = openFrameSink(place.path() + "/" + name, FrameSinkOptions{size});
    ASSERT_TRUE(opening.sink) << opening.error;
    ASSERT_TRUE(opening.sink->addFrame(frame(size, 0).data()));
    ASSERT_FALSE(opening.sink->temporaryPath().empty());
    EXPECT_TRUE(fs::exists(opening.sink->temporaryPath()));
  }  // each sink is dropped without finish()
  EXPECT_TRUE(namesIn(place.path()).empty());
}

// A directory made under OUT's name while recording is not overwritten.
TEST(FrameSink, OutTakenWhileRecordingKeepsWhatIsThere) {
  TempDir place;
  const std::string out = place.path() + "/frames";
  FrameSinkOpening opening = openFrameSink(out, FrameSinkOptions{{8, 8}});
  ASSERT_TRUE(opening.sink) << opening.error;
  ASSERT_TRUE(opening.sink->addFrame(frame({8, 8}, 0).data()));
  fs::create_directory(out);
  place.write("frames/other.txt", "someone else's");
  EXPECT_FALSE(opening.sink->finish());
  EXPECT_NE(opening.sink->error().find("not empty"), std::string::npos) << opening.sink->error();
  EXPECT_EQ(namesIn(place.path()), (std::set<std::string>{"frames"}));
  EXPECT_EQ(namesIn(out), (std::set<std::string>{"other.txt"}));
}
