// SPDX-License-Identifier: MIT
#include "quillantra/isolation/internal/channel_messages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillantra::channel {
namespace {

// Checks that channel messages come back equal after encoding and decoding, and that bad payloads
// are refused with an exact error text. The round-trip and malformed-payload tests go through
// decodeEveryWay, which decodes a payload from memory and again through a PayloadReader fed by a
// Trickle, so each case covers both ways of reading. The tests of a source that stops early build
// their reader by hand, because there the announced length must differ from the bytes delivered.
// The last test covers the frame header alone.
Manifest::Output changeOutput() {
  return Manifest::Output(Manifest::Output::Change{*Filename::from("Todo.md")},
                          FileChangeCompletion::notify, Manifest::Output::Text::insert);
}

// A payload handed out a few bytes at a time, as a channel may, and possibly cut short.
class Trickle : public PayloadSource {
 public:
  Trickle(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  std::size_t readSome(char* out, std::size_t size) override {
    // The smallest of the three wins, so with a nonzero size and piece the result is 0 only once
    // the bytes have run out, which is how a PayloadSource reports its end.
    const std::size_t n = std::min({size, piece_, bytes_.size()});
    std::copy_n(bytes_.data(), n, out);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  // A view, not a copy: the string given to the constructor must outlive the source.
  std::string_view bytes_;
  std::size_t piece_;
};

// Decodes `payload` whole, and read from a source in pieces of several sizes; every way
// must give the same message or the same error.
std::expected<Message, ChannelError> decodeEveryWay(std::uint8_t kind, const std::string& payload) {
  const auto whole = decode(kind, payload);
  // Pieces of 1 and 7 bytes split every 8-byte integer over several reads; 70000 is more than the
  // reader's 65536-byte buffer, so there the size asked for can be the limit instead.
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{70000}}) {
    Trickle source(payload, piece);
    // The announced length equals what the source holds, so a failure here comes from the payload
    // itself and not from a source that ended early.
    PayloadReader in(source, payload.size());
    const auto streamed = decode(kind, in);
    EXPECT_EQ(streamed.has_value(), whole.has_value()) << "pieces of " << piece;
    // Both results are tested before either is opened: the expectation above does not stop the
    // function when they disagree.
    if (streamed && whole) {
      EXPECT_TRUE(*streamed == *whole) << "pieces of " << piece;
    } else if (!streamed && !whole) {
      EXPECT_EQ(streamed.error(), whole.error()) << "pieces of " << piece;
    }
  }
  return whole;
}

TEST(ChannelMessages, EveryKindCrossesUnchanged) {
  // 65536 bytes, far past the 256 from which PayloadWriter borrows a string, and with its length
  // prefix too much for one fill of the reader's buffer.
  const std::string large(1 << 16, 'n');  // long texts travel by reference, not copy
  // Each alternative of Message appears at least once. The second Ready speaks another protocol
  // version, after which nothing more is read; its other fields are therefore left empty, or the
  // decoded message would not compare equal. The note text with a leading zero byte shows that
  // lengths, not terminators, delimit texts.
  const Message messages[] = {
      Ready{kProtocolVersion,
            true,
            true,
            9,
            {0, 1, 2, 3},
            IsolationLayers{true, false, true, false, true, true, false, true}},
      Ready{kProtocolVersion + 1, false, false, 0, {}, {}},
      Open{EnvironmentInput(
               EnvironmentInput::Notes(
                   std::vector<Note>{},
                   std::vector<Note>{{"/p", "a.md", large}, {"", "", std::string("\0x", 2)}}),
               EnvironmentInput::Text(std::nullopt, "")),
           changeOutput(), 0.25, 1 << 20, 100, true},
      Open{EnvironmentInput(std::nullopt, std::nullopt),
           Manifest::Output(Manifest::Output::New{}, FileChangeCompletion::showFile, std::nullopt),
           0},
      Execute{"output.insert.text = '" + large + "'"},
      Execute{"", true},
      Close{},
      Extract{"202103041230 Shopping.md"},
      Extracted{Extracted::Outcome::found, "202103041230"},
      Extracted{Extracted::Outcome::failedWithoutReason, ""},
      Result{Effects{
          {TextEffect{TextMutation::insert(large)}},
          {FileEffect{FileMutation::create("new"), FileChangeCompletion::showFileInNewTab}}}},
      Result{Effects{{},
                     {FileEffect{FileMutation::change(*Filename::from("Todo.md"), "changed"),
                                 FileChangeCompletion::notify}}}},
      Result{std::unexpected(JavaScriptError{"TypeError: x"})},
      Result{std::unexpected(JavaScriptError{"TypeError: x"}), RunDiagnostics{}},
      Result{Effects{}, RunDiagnostics{{{ConsoleLevel::log, large}, {ConsoleLevel::debug, ""}},
                                       {"output.insert.txt = \u2026 has no effect"}}},
  };
  for (const Message& message : messages) {
    const auto decoded =
        decodeEveryWay(static_cast<std::uint8_t>(kindOf(message)), encode(message));
    ASSERT_TRUE(decoded) << decoded.error().describe();
    EXPECT_TRUE(*decoded == message) << "kind " << static_cast<int>(kindOf(message));
  }
}

// An error's place and stack cross with it (equality looks at the message alone, so the
// fields are compared one by one).
TEST(ChannelMessages, AnErrorsPlaceCrossesWithIt) {
  const JavaScriptError errors[] = {
      {"ReferenceError: x", 4, 10, "f@main.js:4:10\nglobal code@main.js:6:2"},
      {"SyntaxError: y", 2, std::nullopt, std::nullopt},
      {"plain", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const JavaScriptError& error : errors) {
    const Message message = Result{std::unexpected(error)};
    const auto decoded = decodeEveryWay(static_cast<std::uint8_t>(Kind::result), encode(message));
    ASSERT_TRUE(decoded) << decoded.error().describe();
    // Refers into `decoded`, so it is valid only within this turn of the loop.
    const JavaScriptError& back = std::get<Result>(*decoded).value.error();
    EXPECT_EQ(back.message, error.message);
    EXPECT_EQ(back.line, error.line);
    EXPECT_EQ(back.column, error.column);
    EXPECT_EQ(back.stack, error.stack);
  }
  // A column needs its line; a line is counted from 1.
  const std::string withoutLine("\0\1\0\0\0\0\0\0\0m\0\1\5\0\0\0\0\0\0\0\0", 21);
  // Byte by byte: 0 for failure, length 1 and "m", 0 for no line, then 1 and a column of 5. The
  // explicit size of 21 is needed because the literal starts with a zero byte and would otherwise
  // give an empty string.
  const auto refused = decodeEveryWay(static_cast<std::uint8_t>(Kind::result), withoutLine);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "the error has a column without a line");
  // The same layout with the line present but 0, and no column.
  const std::string lineZero("\0\1\0\0\0\0\0\0\0m\1\0\0\0\0\0\0\0\0\0\0", 21);
  const auto zero = decodeEveryWay(static_cast<std::uint8_t>(Kind::result), lineZero);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().message, "the error's line is out of range");
}

TEST(ChannelMessages, MalformedPayloadsAreErrorsThatSayWhy) {
  const std::string open =
      encode(Open{EnvironmentInput(std::nullopt, std::nullopt), changeOutput(), 1});
  // No effects, then one console line of level 5 (there are five, from 0).
  PayloadWriter unknownLevel;
  unknownLevel.u8(1);   // succeeded
  unknownLevel.u64(0);  // text effects
  unknownLevel.u64(0);  // file effects
  unknownLevel.u8(1);   // diagnostics
  unknownLevel.u64(1);  // console lines
  unknownLevel.u8(5);
  unknownLevel.bytes("x");
  // Completes the payload, so that the level is the only thing left to refuse.
  unknownLevel.u64(0);  // warnings
  struct Case {
    // A plain byte rather than a Kind, so that a case can carry a number that no Kind has, such as
    // 99.
    std::uint8_t kind;
    std::string payload;
    std::string error;
  };
  // Lengths and counts are 8 bytes, lowest first. The first execute case claims 5 bytes and brings
  // 2; the next has its whole script but no flag after it. Cutting 3 bytes off `open` removes its
  // two closing flags and the last byte of the error message bound. The file effects case counts 1
  // item with a single byte left, too few for any effect.
  const Case cases[] = {
      {99, "", "unknown message kind 99"},
      {static_cast<std::uint8_t>(Kind::close), "x", "1 bytes follow the end of the message"},
      {static_cast<std::uint8_t>(Kind::execute), std::string("\5\0\0\0\0\0\0\0ab", 10),
       "the message ends inside the script"},
      {static_cast<std::uint8_t>(Kind::execute), std::string("\1\0\0\0\0\0\0\0a", 9),
       "the message ends inside the only-run flag"},
      {static_cast<std::uint8_t>(Kind::execute), std::string("\1\0\0\0\0\0\0\0a\2", 10),
       "the only-run flag is not 0 or 1"},
      {static_cast<std::uint8_t>(Kind::open), open.substr(0, open.size() - 3),
       "the message ends inside the error message bound"},
      {static_cast<std::uint8_t>(Kind::open), std::string("\3", 1),
       "the notes flag is not 0, 1 or 2"},
      {static_cast<std::uint8_t>(Kind::open),
       std::string("\1\1\377\377\377\377\377\377\377\177", 10),
       "the count of notes is larger than the message can hold"},
      {static_cast<std::uint8_t>(Kind::extracted), std::string("\4", 1),
       "the extractor's outcome is not 0 to 3"},
      {static_cast<std::uint8_t>(Kind::result),
       std::string("\1\0\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\3", 18),
       "the count of file effects is larger than the message can hold"},
      {static_cast<std::uint8_t>(Kind::result), unknownLevel.joined(),
       "a console line's level is none of the known ones"},
  };
  for (const Case& c : cases) {
    const auto decoded = decodeEveryWay(c.kind, c.payload);
    ASSERT_FALSE(decoded) << c.error;
    // Compared word for word: rewording an error in the decoder means changing it here too.
    EXPECT_EQ(decoded.error().message, c.error);
  }
  // Every cut of a valid message fails cleanly.
  for (std::size_t size = 0; size < open.size(); ++size) {
    // The loop stops short of the full size, since the uncut payload is valid.
    EXPECT_FALSE(decodeEveryWay(static_cast<std::uint8_t>(Kind::open), open.substr(0, size)))
        << size;
  }
}

TEST(ChannelMessages, ASourceThatEndsInsideThePayloadIsSaid) {
  const std::string payload = encode(Execute{std::string(100000, 'x')});
  // The payload is 100009 bytes: an 8-byte length, the text and a flag. A cut at 3 falls inside
  // the length, one at 50000 inside the text, and both are reported under the same name.
  for (std::size_t cut : {std::size_t{3}, std::size_t{50000}}) {
    Trickle source(std::string_view(payload).substr(0, cut), 4096);
    // Given the full size, not the cut one, so that the shortage lies with the source.
    PayloadReader in(source, payload.size());
    const auto decoded = decode(static_cast<std::uint8_t>(Kind::execute), in);
    ASSERT_FALSE(decoded) << cut;
    EXPECT_EQ(decoded.error().message, "the message ends inside the script") << cut;
    // The error text is the same as for a truncated payload; only this flag tells that the source
    // ended first.
    EXPECT_TRUE(in.sourceEnded()) << cut;
  }
}

// A text whose length claims far more than arrives: the reader never asks the source for
// (nor makes room for) much more than has come, so a peer that announces a long text and
// stops costs the host little.
TEST(ChannelMessages, ATextGrowsWithItsBytesNotItsClaimedLength) {
  constexpr std::uint64_t kClaimed = std::uint64_t{1} << 30;
  for (const std::size_t arrived : {std::size_t{0}, std::size_t{100}, std::size_t{300000}}) {
    PayloadWriter writer;
    writer.u64(kClaimed);
    const std::string bytes = writer.joined() + std::string(arrived, 'x');
    // Notes the size requested before Trickle cuts it to 4096, since the request shows how much
    // room the reader has made.
    class Recording : public Trickle {
     public:
      using Trickle::Trickle;
      std::size_t readSome(char* out, std::size_t size) override {
        largestAsked = std::max(largestAsked, size);
        return Trickle::readSome(out, size);
      }
      std::size_t largestAsked = 0;
    } source(bytes, 4096);
    // The length covers the 8-byte prefix and the whole claimed text, so the claim looks possible
    // and the reader has to find out from the source that it is not.
    PayloadReader in(source, 8 + kClaimed);
    const auto text = in.bytes("the script");
    ASSERT_FALSE(text) << arrived;
    EXPECT_EQ(text.error().message, "the message ends inside the script") << arrived;
    // For 0 and 100 bytes arrived the bound is 65536, for 300000 it is 600000, against a claim of
    // 1073741824.
    EXPECT_LE(source.largestAsked, std::max<std::size_t>(2 * arrived, 64 * 1024)) << arrived;
  }
}

// The limit itself is allowed: a length of 1000 passes under 1000 and fails under 999.
TEST(FrameHeader, RefusesLengthsPastTheLimit) {
  const auto bytes = FrameHeader{7, 1000}.encode();
  EXPECT_EQ(FrameHeader::decode(std::string_view(bytes.data(), bytes.size()), 1000),
            (FrameHeader{7, 1000}));
  EXPECT_EQ(FrameHeader::decode(std::string_view(bytes.data(), bytes.size()), 999).error(),
            ChannelError{"a frame of 1000 bytes exceeds the limit of 999"});
}

}  // namespace
}  // namespace quillantra::channel
