// The command lines (the window programs', the tools') and the --fps pacing.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frame_pacing.h"

namespace {

// Drives the command-line parsers, the control-character escaping and the frame pacer through
// tables of inputs with their expected results. The window-program tests go through Parse, which
// builds an argument list and returns the options together with the outcome, so a case can check
// both what was stored and what was reported. The parsing cases are independent of each other,
// while the pacing steps share one pacer and depend on their order.
struct Parsed {
  WindowOptions options;
  CommandLineOutcome outcome;
};

Parsed Parse(std::vector<const char*> words) {
  // The parser gets an argc/argv pair whose first entry is the program name, so the words under
  // test start at index 1. The vector is taken by value, so this insertion leaves the caller's
  // case table unchanged.
  words.insert(words.begin(), "orbis");
  Parsed parsed;
  parsed.outcome = ParseWindowOptions(static_cast<int>(words.size()), words.data(), parsed.options);
  return parsed;
}

TEST(CommandLine, AcceptsOptionsAndFileInAnyOrder) {
  struct Case {
    std::vector<const char*> words;
    std::string meshPath;
    int fps;
    int threads;
  };
  // A 0 for fps or threads means the option was not given, since 0 itself is refused as a value.
  // After "--" even "--fps" is a file name, a lone "-" is one too, and leading zeros stay decimal:
  // "007" is 7.
  const Case cases[] = {
      {{}, "", 0, 0},
      {{"m.3ds"}, "m.3ds", 0, 0},
      {{"--fps", "50", "m.3ds"}, "m.3ds", 50, 0},
      {{"m.3ds", "--threads", "8", "--fps", "1"}, "m.3ds", 1, 8},
      {{"--fps", "1000", "--threads", "64"}, "", 1000, 64},
      {{"--", "--fps"}, "--fps", 0, 0},
      {{"-"}, "-", 0, 0},
      {{"--fps", "007"}, "", 7, 0},
  };
  for (const Case& c : cases) {
    const Parsed r = Parse(c.words);
    SCOPED_TRACE(c.meshPath + " " + std::to_string(c.fps));
    EXPECT_EQ(r.outcome.error, "");
    EXPECT_EQ(r.options.meshPath, c.meshPath);
    EXPECT_EQ(r.options.framesPerSecond, c.fps);
    EXPECT_EQ(r.options.threads, c.threads);
    EXPECT_FALSE(r.outcome.help);
  }
}

TEST(CommandLine, HelpAndVersionWinOverWhatFollows) {
  for (const char* word : {"--help", "-h", "--version"}) {
    // The unknown option after the word would be an error if it were read, so the empty error
    // shows that reading stops at the word.
    const CommandLineOutcome r = Parse({"m.3ds", word, "--bogus"}).outcome;
    // Index 2 tells the three words apart: 'h' in "--help", 'v' in "--version", and the
    // terminating zero in "-h", which is still inside the string.
    EXPECT_EQ(r.help, word[2] != 'v') << word;
    EXPECT_EQ(r.version, word[2] == 'v') << word;
    EXPECT_EQ(r.error, "");
  }
}

TEST(CommandLine, RefusesBadWordsWithOneEscapedLine) {
  // Two values catch wrapping: 4294967346 is 2^32 + 50 and would pass as 50 if cut to 32 bits, and
  // 18446744073709551617 is 2^64 + 1 and would pass as 1 in 64 bits.
  const std::pair<std::vector<const char*>, std::string> cases[] = {
      {{"--fps", "0"}, "--fps wants a whole number from 1 to 1000, not '0'"},
      {{"--fps", "1001"}, "--fps wants a whole number from 1 to 1000, not '1001'"},
      {{"--fps", "-5"}, "--fps wants a whole number from 1 to 1000, not '-5'"},
      {{"--fps", "50x"}, "--fps wants a whole number from 1 to 1000, not '50x'"},
      {{"--fps", ""}, "--fps wants a whole number from 1 to 1000, not ''"},
      {{"--fps", "4294967346"}, "--fps wants a whole number from 1 to 1000, not '4294967346'"},
      {{"--fps", "18446744073709551617"}, "--fps wants a whole number from 1 to 1000, not '18446744073709551617'"},
      {{"--fps", "0x10"}, "--fps wants a whole number from 1 to 1000, not '0x10'"},
      {{"--fps", " 5"}, "--fps wants a whole number from 1 to 1000, not ' 5'"},
      {{"--fps", "+5"}, "--fps wants a whole number from 1 to 1000, not '+5'"},
      {{"--fps", "5\x1b"}, "--fps wants a whole number from 1 to 1000, not '5\\x1b'"},
      {{"--threads", "0"}, "--threads wants a whole number from 1 to 64, not '0'"},
      {{"--threads", "65"}, "--threads wants a whole number from 1 to 64, not '65'"},
      {{"--fps"}, "--fps needs a value"},
      {{"--fps", "5", "--fps", "6"}, "--fps given twice"},
      {{"--fsp", "5"}, "unknown option '--fsp' (see --help)"},
      {{"-x\n\x1b[2J"}, "unknown option '-x\\n\\x1b[2J' (see --help)"},
      {{"a.3ds", "b\t.3ds"}, "one model file at most: 'a.3ds' and 'b\\t.3ds' (see --help)"},
  };
  for (const auto& [words, error] : cases) {
    EXPECT_EQ(Parse(words).outcome.error, error);
  }
}

TEST(CommandLine, WholeNumbersAreDigitsAloneAndHexOnlyWhereAllowed) {
  const struct {
    const char* text;
    bool allowHex;
    // An empty optional means refused, which keeps a refusal distinct from a valid 0.
    std::optional<uint64_t> value;
  } cases[] = {
      {"0", false, 0},
      {"65535", false, 65535},
      {"18446744073709551615", false, UINT64_MAX},
      {"18446744073709551616", false, std::nullopt},
      {"0x1F", true, 31},
      {"0X1f", true, 31},
      {"0x1F", false, std::nullopt},
      {"0x", true, std::nullopt},
      {"", true, std::nullopt},
      {"-1", true, std::nullopt},
      {"+1", false, std::nullopt},
      {"1 ", false, std::nullopt},
      {"0x-1", true, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseWholeNumber(c.text, c.allowHex), c.value) << "'" << c.text << "'";
}

// The tools take words; only --help, --version and "--" are options to them.
TEST(CommandLine, ToolsTakeWordsInOrderAndRefuseEveryOtherOption) {
  const struct {
    std::vector<const char*> words;
    // Words read before an error or a help request stay in the list, as the "--rings" and "-h"
    // rows expect.
    std::vector<std::string> taken;
    std::string error;
    bool help;
  } cases[] = {
      {{"a.3ds", "10", "20"}, {"a.3ds", "10", "20"}, "", false},
      {{"-", "--", "-x.3ds", "--help"}, {"-", "-x.3ds", "--help"}, "", false},
      {{"a.3ds", "--rings", "10"}, {"a.3ds"}, "unknown option '--rings' (see --help)", false},
      {{"-x\r"}, {}, "unknown option '-x\\r' (see --help)", false},
      {{"a.3ds", "-h", "--bogus"}, {"a.3ds"}, "", true},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = c.words;
    argv.insert(argv.begin(), "make-torus");
    std::vector<std::string> taken;
    const CommandLineOutcome outcome = ReadToolWords(static_cast<int>(argv.size()), argv.data(), taken);
    SCOPED_TRACE(c.error);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.help, c.help);
    EXPECT_FALSE(outcome.version);
  }
}

TEST(CommandLine, EscapesEveryControlCharacterAndKeepsTheRest) {
  // The explicit length 6 is needed because the text holds a zero byte; without it the string
  // would end after "a".
  EXPECT_EQ(EscapeControlCharacters(std::string("a\0b\r\x7f\x1f", 6)), "a\\x00b\\r\\x7f\\x1f");
  // The literal is split because a hex escape takes every hex digit that follows: "\xa4de" would
  // be read as one escape.
  EXPECT_EQ(EscapeControlCharacters("sch\xc3\xa4"
                                    "del 1.3ds"),
            "sch\xc3\xa4"
            "del 1.3ds");
}

TEST(FramePacing, PausesEndAPeriodApartAndALateFrameMovesTheSchedule) {
  FramePacer pacer;
  StartFramePacer(pacer, 50);
  // 1,000,000,000 ns / 50 = 20,000,000 ns. The deadlines below build on this period, so a mismatch
  // ends the test here.
  ASSERT_EQ(pacer.periodNanoseconds, 20000000);
  // (the time the pause starts, the time it must end)
  const std::pair<int64_t, int64_t> steps[] = {
      {1000, 20001000},                             // the first pause: one period from now
      {25000000, 40001000},                         // frames that take part of a period keep to the schedule
      {40001000, 60001000},  {95000000, 95000000},  // a frame ran past its time: no wait ...
      {96000000, 115000000},                        // ... and the next frames do not rush to catch up
  };
  // Each call starts from the deadline the previous one left. At 95000000 the next slot, 60001000
  // + 20000000 = 80001000, has passed, so the current time is returned and becomes the new base:
  // 95000000 + 20000000 = 115000000.
  for (const auto& [now, end] : steps) EXPECT_EQ(TakeFrameDeadline(pacer, now), end);

  StartFramePacer(pacer, 1000);
  EXPECT_EQ(pacer.periodNanoseconds, 1000000);
  // A rate of 0 must give a period of 0, replacing the one left by the previous start.
  StartFramePacer(pacer, 0);
  EXPECT_EQ(pacer.periodNanoseconds, 0);
}

}  // namespace
