/*
 * Turns form text into a tree of FormObjects by recursive descent, one line at a time. Parser
 * hands out the lines that are not blank, each as a LineReader, and assembles objects from them.
 * The LineReader scans tokens within its own line, so a value cannot run on to the next. Both work
 * on views of the caller's text, while the tree holds its own strings. The first error throws
 * EParserError with a line number and no tree is returned.
 */
#include "platform/forms/form_text.h"

#include <cctype>
#include <optional>

namespace platform {
namespace {

// The character functions are undefined for negative values, which a plain char may hold for bytes
// above 127, hence the cast.
bool IsIdentifierStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
// A dot is allowed after the first character, so Font.Height is read as one identifier.
bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// Reads one line's worth of tokens.
class LineReader {
 public:
  LineReader(std::string_view line, int number) : line_(line), number_(number) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw EParserError("Line " + std::to_string(number_) + ": " + what);
  }
  void SkipSpaces() {
    while (pos_ < line_.size() && std::isspace(static_cast<unsigned char>(line_[pos_])))
      ++pos_;
  }
  // Moves past spaces as a side effect. A carriage return counts as one, so lines ending in CR LF
  // read the same as those ending in LF.
  bool AtEnd() {
    SkipSpaces();
    return pos_ >= line_.size();
  }
  bool Accept(char c) {
    SkipSpaces();
    if (pos_ < line_.size() && line_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Accept(c))
      Fail(std::string("'") + c + "' expected");
  }
  std::string Identifier() {
    SkipSpaces();
    if (pos_ >= line_.size() || !IsIdentifierStart(line_[pos_]))
      Fail("identifier expected");
    const std::size_t start = pos_;
    while (pos_ < line_.size() && IsIdentifierChar(line_[pos_]))
      ++pos_;
    return std::string(line_.substr(start, pos_ - start));
  }
  FormValue Value();
  void Rewind() { pos_ = 0; }
  void ExpectEnd() {
    if (!AtEnd())
      Fail("unexpected '" + std::string(line_.substr(pos_)) + "'");
  }

 private:
  FormValue Integer();
  FormValue String();
  FormValue Set();
  std::string QuotedPart();
  char CharacterCode();

  std::string_view line_;
  int number_;
  std::size_t pos_ = 0;
};

FormValue LineReader::Value() {
  SkipSpaces();
  if (pos_ >= line_.size())
    Fail("value expected");
  const char c = line_[pos_];
  if (c == '\'' || c == '#')
    return String();
  if (c == '[')
    return Set();
  if (c == '-' || c == '$' || std::isdigit(static_cast<unsigned char>(c)))
    return Integer();
  if (IsIdentifierStart(c))
    return {FormValue::Kind::Identifier, 0, Identifier(), {}};
  Fail(std::string("value expected, not '") + c + "'");
}

FormValue LineReader::Integer() {
  // The sign comes before the '$': -$10 gives -16.
  const bool negative = Accept('-');
  const bool hex = Accept('$');
  const std::size_t start = pos_;
  std::int64_t value = 0;
  while (pos_ < line_.size() && std::isxdigit(static_cast<unsigned char>(line_[pos_]))) {
    const char d = line_[pos_];
    // Without '$' a letter ends the digits, and the check after the loop then rejects text such as
    // 12ab.
    if (!hex && !std::isdigit(static_cast<unsigned char>(d)))
      break;
    const int digit = std::isdigit(static_cast<unsigned char>(d))
                          ? d - '0'
                          : std::tolower(static_cast<unsigned char>(d)) - 'a' + 10;
    // For $1F the value goes from 1 to 1 * 16 + 15 = 31.
    value = value * (hex ? 16 : 10) + digit;
    // Testing after each digit keeps the 64-bit value from overflowing, however long the number.
    // The limit applies to the magnitude, before the sign.
    if (value > 0xFFFFFFFFLL)
      Fail("number too large");
    ++pos_;
  }
  // Catches a '-' or '$' with no digits after it.
  if (pos_ == start)
    Fail("number expected");
  if (pos_ < line_.size() && IsIdentifierChar(line_[pos_]))
    Fail("malformed number");
  return {FormValue::Kind::Integer, negative ? -value : value, {}, {}};
}

std::string LineReader::QuotedPart() {
  ++pos_;  // opening quote
  std::string text;
  while (true) {
    if (pos_ >= line_.size())
      Fail("unterminated string");
    const char c = line_[pos_++];
    if (c != '\'') {
      text += c;
    } else if (pos_ < line_.size() && line_[pos_] == '\'') {
      text += '\'';
      ++pos_;
    } else {
      return text;
    }
  }
}

char LineReader::CharacterCode() {
  ++pos_;  // '#'
  const std::size_t start = pos_;
  int code = 0;
  while (pos_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[pos_]))) {
    code = code * 10 + (line_[pos_++] - '0');
    // The test inside the loop stops long codes before the int can overflow and keeps the result
    // within ASCII: #65 gives A.
    if (code > 127)
      Fail("character code above 127");
  }
  if (pos_ == start)
    Fail("character code expected");
  return static_cast<char>(code);
}

FormValue LineReader::String() {
  std::string text;
  // Parts must touch: 'a'#13'b' yields a, a carriage return and b. A space ends the string, and
  // the caller's ExpectEnd then rejects a further part.
  while (pos_ < line_.size() && (line_[pos_] == '\'' || line_[pos_] == '#')) {
    text += line_[pos_] == '\'' ? QuotedPart() : std::string(1, CharacterCode());
  }
  return {FormValue::Kind::String, 0, std::move(text), {}};
}

FormValue LineReader::Set() {
  Expect('[');
  FormValue value{FormValue::Kind::Set, 0, {}, {}};
  // The empty set is settled here because the loop demands an identifier first; for the same
  // reason a trailing comma, as in [fsBold,], is an error.
  if (Accept(']'))
    return value;
  do {
    value.items.push_back(Identifier());
  } while (Accept(','));
  Expect(']');
  return value;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  FormObject Document() {
    std::optional<FormObject> root;
    while (auto reader = NextLine()) {
      if (root)
        reader->Fail("text after the last 'end'");
      root = Object(*reader);
    }
    if (!root)
      throw EParserError("Line 1: 'object' expected");
    return std::move(*root);
  }

 private:
  std::optional<LineReader> NextLine() {
    while (pos_ < text_.size()) {
      const auto end = text_.find('\n', pos_);
      const std::string_view line =
          text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
      pos_ = end == std::string_view::npos ? text_.size() : end + 1;
      // Blank lines are counted too, so that errors give the line's true position in the text.
      ++line_number_;
      LineReader reader(line, line_number_);
      if (!reader.AtEnd())
        return reader;
    }
    return std::nullopt;
  }

  // `reader` stands at the line that opens the object.
  FormObject Object(LineReader& reader) {
    FormObject object;
    // Taken before the body is read, since NextLine moves the counter on.
    object.line = line_number_;
    if (reader.Identifier() != "object")
      reader.Fail("'object' expected");
    object.name = reader.Identifier();
    reader.Expect(':');
    object.class_name = reader.Identifier();
    reader.ExpectEnd();
    while (auto line = NextLine()) {
      LineReader& body = *line;
      const std::string word = body.Identifier();
      if (word == "end") {
        body.ExpectEnd();
        return object;
      }
      if (word == "object") {
        // The word "object" is already consumed, and the nested call expects to read it itself.
        // That call takes lines from the same Parser up to its own "end", so this loop resumes
        // just after the child.
        body.Rewind();
        object.children.push_back(Object(body));
        continue;
      }
      body.Expect('=');
      FormProperty property{word, body.Value(), line_number_};
      body.ExpectEnd();
      object.properties.push_back(std::move(property));
    }
    throw EParserError("Line " + std::to_string(line_number_) + ": 'end' expected for " +
                       object.name);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_number_ = 0;
};

}  // namespace

FormObject ParseFormText(std::string_view text) {
  return Parser(text).Document();
}

}  // namespace platform
