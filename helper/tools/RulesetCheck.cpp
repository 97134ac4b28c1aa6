/*
 * Checks a packet-filter rules file before it is loaded. tokenize cuts the text into words, quoted
 * strings, braces and separators, dropping comments and line continuations. checkAnchorRuleset
 * first scans every word for the forbidden directives and for "$", then walks the tokens once to
 * confirm a single `table inet <table> {` block whose braces balance, with only separators after
 * it. The first problem found comes back as text, and nothing comes back when the file passes.
 */
#include "helper/tools/RulesetCheck.hpp"

#include <cctype>
#include <vector>

namespace kestrova::helper {

namespace {

// For Quoted tokens, text holds the contents without the quotes; Open, Close and Separator always
// carry fixed text.
struct Token {
  enum Kind { Word, Quoted, Open, Close, Separator } kind;
  std::string text;
};

// nft's lexical shape as far as the check needs it: comments to the end of
// the line, double-quoted strings, braces, and separators.
std::optional<std::string> tokenize(std::string_view text, std::vector<Token>& tokens) {
  // Each pass consumes one token, or skips a comment, whitespace or a line continuation; on an
  // error the tokens pushed so far stay in the vector.
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"') {
      // The string ends at the very next double quote; a backslash before it gets no special
      // meaning.
      std::size_t end = text.find('"', i + 1);
      if (end == std::string_view::npos) return "unterminated string";
      tokens.push_back({Token::Quoted, std::string(text.substr(i + 1, end - i - 1))});
      i = end + 1;
    } else if (c == '{') {
      tokens.push_back({Token::Open, "{"});
      ++i;
    } else if (c == '}') {
      tokens.push_back({Token::Close, "}"});
      ++i;
    } else if (c == ';' || c == '\n') {
      // A newline and ';' produce the same token, so the later checks treat them alike.
      tokens.push_back({Token::Separator, ";"});
      ++i;
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
      i += 2;  // line continuation
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else {
      // A word runs until whitespace, a brace, ';', a quote or '#', so "inet{" yields the word
      // "inet" and then an Open token.
      std::size_t start = i;
      while (i < text.size()) {
        char d = text[i];
        if (std::isspace(static_cast<unsigned char>(d)) || d == '{' || d == '}' || d == ';' ||
            d == '"' || d == '#')
          break;
        ++i;
      }
      tokens.push_back({Token::Word, std::string(text.substr(start, i - start))});
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> checkAnchorRuleset(std::string_view text, std::string_view table) {
  std::vector<Token> tokens;
  if (auto error = tokenize(text, tokens)) return error;

  for (const auto& token : tokens) {
    // Only Word tokens are examined, so "$x" or "include" inside double quotes passes this loop.
    if (token.kind != Token::Word) continue;
    if (token.text == "include" || token.text == "define" || token.text == "redefine" ||
        token.text == "undefine") {
      return "the rules may not use \"" + token.text + "\"";
    }
    // Any '$' inside a word refuses the file, whether it is "$iface" or "ip$x".
    if (token.text.find('$') != std::string::npos) return "the rules may not use variables";
  }

  std::size_t i = 0;
  auto skipSeparators = [&] {
    while (i < tokens.size() && tokens[i].kind == Token::Separator) ++i;
  };
  skipSeparators();
  // Text of nothing but comments, whitespace and separators is accepted as empty.
  if (i == tokens.size()) return std::nullopt;  // empty: no rules at all

  auto isWord = [&](std::size_t at, std::string_view word) {
    return at < tokens.size() && tokens[at].kind == Token::Word && tokens[at].text == word;
  };
  // The name may be bare or quoted and must match exactly; with table "kx", both `kx` and `"kx"`
  // pass.
  if (!isWord(i, "table") || !isWord(i + 1, "inet") ||
      !(i + 2 < tokens.size() && (tokens[i + 2].kind == Token::Word || tokens[i + 2].kind == Token::Quoted) &&
        tokens[i + 2].text == table) ||
      !(i + 3 < tokens.size() && tokens[i + 3].kind == Token::Open)) {
    return "the rules must be one block \"table inet " + std::string(table) + " { ... }\"";
  }
  i += 4;
  // Depth starts at 1 for the brace already consumed; the loop stops just past the brace that
  // brings it to 0.
  int depth = 1;
  for (; i < tokens.size() && depth > 0; ++i) {
    if (tokens[i].kind == Token::Open) ++depth;
    if (tokens[i].kind == Token::Close) --depth;
  }
  // A depth above zero means the text ended inside the block.
  if (depth != 0) return "unbalanced braces";
  skipSeparators();
  // Trailing separators are allowed; "table inet kx { }\ntable inet other { }" is refused here.
  if (i != tokens.size()) return "nothing may follow the table block";
  return std::nullopt;
}

}  // namespace kestrova::helper
