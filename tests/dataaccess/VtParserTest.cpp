// The SQL lexer: token tables per switch setting, positions, Back, errors, and the property that
// the lexemes rebuild the text exactly and their positions tile it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dataaccess/DAErrors.h"
#include "dataaccess/VtParser.h"

namespace da {
namespace {

// Pairs the code GetNext returns with its lexeme; the defaulted == lets whole token vectors
// compare in one assertion.
struct Token {
  int code;
  std::string lexem;
  bool operator==(const Token&) const = default;
};

// Lets gtest print mismatching tokens readably.
std::ostream& operator<<(std::ostream& os, const Token& t) { return os << "{" << t.code << ", \"" << t.lexem << "\"}"; }

// Mirrors the four TParser flags; the defaults skip blanks, return comments, uppercase keywords
// and strip string quotes.
struct Switches {
  bool omitBlank = true;
  bool omitComment = false;
  bool uppercase = true;
  bool quotedString = false;
};

// Collects every token until lcEnd; the 1000-call cap turns a parser that never ends into a failed
// comparison instead of a hang.
std::vector<Token> Lex(const std::string& text, Switches s = {}) {
  TParser parser(text.c_str());
  parser.OmitBlank = s.omitBlank;
  parser.OmitComment = s.omitComment;
  parser.Uppercase = s.uppercase;
  parser.QuotedString = s.quotedString;
  std::vector<Token> tokens;
  std::string lexem;
  for (int i = 0; i < 1000; ++i) {
    int code = parser.GetNext(lexem);
    if (code == lcEnd) break;
    tokens.push_back({code, lexem});
  }
  return tokens;
}

// Named switch sets for the table: kBlanks returns blanks, kNoComments drops comments, kQuoted
// keeps quotes, kAsWritten keeps keyword case.
constexpr Switches kDefaults{};
constexpr Switches kBlanks{false, false, true, false};
constexpr Switches kNoComments{true, true, true, false};
constexpr Switches kBlanksNoComments{false, true, true, false};
constexpr Switches kQuoted{true, false, true, true};
constexpr Switches kAsWritten{true, false, false, false};

struct LexCase {
  const char* name;
  std::string text;
  Switches switches;
  std::vector<Token> tokens;
};

// The name is both the printed value and, through the lambda that ends the instantiation, the test
// name, so it must be unique and made of letters, digits and underscores.
void PrintTo(const LexCase& c, std::ostream* os) { *os << c.name; }

class LexTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexTable, GivesTheTokens) {
  const LexCase& c = GetParam();
  EXPECT_EQ(Lex(c.text, c.switches), c.tokens);
}

// Each table symbol is its own lexeme, so ">=" splits in two; other symbols give lcSymbol. Numbers
// are digits with at most one "." before a digit, no sign or exponent. Keywords match whole words
// only. A doubled quote ends one string and starts another; unterminated strings and comments run
// to the end. With blanks skipped, a comment's lexeme includes the blanks before it; with comments
// dropped but blanks returned, a comment joins the blanks after it in one blank lexeme.
INSTANTIATE_TEST_SUITE_P(
    Cases, LexTable,
    ::testing::Values(
        LexCase{"Empty", "", kDefaults, {}},
        LexCase{"BlanksOmitted", " \t\r\n ", kDefaults, {}},
        LexCase{"BlanksReturned", " \t\r\n ", kBlanks, {{lcBlank, " \t\r\n "}}},
        LexCase{"BaseTableSplitsGreaterEqual", ">=", kDefaults, {{20, ">"}, {19, "="}}},
        LexCase{"SymbolsOutsideTable", "{|}~", kDefaults,
                {{lcSymbol, "{"}, {lcSymbol, "|"}, {lcSymbol, "}"}, {lcSymbol, "~"}}},
        LexCase{"AllTableSymbols", "!#$%&()*+,-./:;<=>?@[\\]^`", kDefaults,
                {{1, "!"}, {3, "#"}, {4, "$"}, {5, "%"}, {6, "&"}, {8, "("}, {9, ")"}, {10, "*"}, {11, "+"},
                 {12, ","}, {13, "-"}, {14, "."}, {15, "/"}, {16, ":"}, {17, ";"}, {18, "<"}, {19, "="},
                 {20, ">"}, {21, "?"}, {22, "@"}, {23, "["}, {24, "\\"}, {25, "]"}, {26, "^"}, {28, "`"}}},
        LexCase{"KeywordUppercased", "and Or nOT", kDefaults, {{29, "AND"}, {31, "OR"}, {30, "NOT"}}},
        LexCase{"KeywordAsWritten", "and Or", kAsWritten, {{29, "and"}, {31, "Or"}}},
        LexCase{"LongerWordIsIdent", "android Orange", kDefaults, {{lcIdent, "android"}, {lcIdent, "Orange"}}},
        LexCase{"IdentKeepsCase", "SeLect x_1", kDefaults, {{lcIdent, "SeLect"}, {lcIdent, "x_1"}}},
        LexCase{"UnderscoreIdent", "_a1b2", kDefaults, {{lcIdent, "_a1b2"}}},
        LexCase{"DigitThenUnderscore", "1_a", kDefaults, {{lcNumber, "1"}, {lcIdent, "_a"}}},
        LexCase{"Decimal", "12.50", kDefaults, {{lcNumber, "12.50"}}},
        LexCase{"NoExponent", "1e5", kDefaults, {{lcNumber, "1"}, {lcIdent, "e5"}}},
        LexCase{"TrailingDot", "1.", kDefaults, {{lcNumber, "1"}, {14, "."}}},
        LexCase{"SecondSeparator", "1.2.3", kDefaults, {{lcNumber, "1.2"}, {14, "."}, {lcNumber, "3"}}},
        LexCase{"CommaIsNoSeparator", "1,5", kDefaults, {{lcNumber, "1"}, {12, ","}, {lcNumber, "5"}}},
        LexCase{"NoSign", "-3", kDefaults, {{13, "-"}, {lcNumber, "3"}}},
        LexCase{"StringUnquoted", "'it''s'", kDefaults, {{lcString, "it"}, {lcString, "s"}}},
        LexCase{"StringQuoted", "'it''s'", kQuoted, {{lcString, "'it'"}, {lcString, "'s'"}}},
        LexCase{"DoubleQuoteString", "\"a b\"", kDefaults, {{lcString, "a b"}}},
        LexCase{"UnterminatedString", "'abc", kQuoted, {{lcString, "'abc"}}},
        LexCase{"OtherQuoteInside", "'a\"b'", kDefaults, {{lcString, "a\"b"}}},
        LexCase{"BlockComment", "a /* c */ b", kDefaults,
                {{lcIdent, "a"}, {lcComment, " /* c */"}, {lcIdent, "b"}}},
        LexCase{"BlockCommentOmitted", "a /* c */ b", kNoComments, {{lcIdent, "a"}, {lcIdent, "b"}}},
        LexCase{"BlockCommentWithBlanks", "a /* c */ b", kBlanks,
                {{lcIdent, "a"}, {lcBlank, " "}, {lcComment, "/* c */"}, {lcBlank, " "}, {lcIdent, "b"}}},
        LexCase{"OmittedCommentInsideBlank", "a /* c */ b", kBlanksNoComments,
                {{lcIdent, "a"}, {lcBlank, " "}, {lcBlank, "/* c */ "}, {lcIdent, "b"}}},
        LexCase{"OmittedCommentBeforeWord", "a/*c*/b", kBlanksNoComments,
                {{lcIdent, "a"}, {lcBlank, "/*c*/"}, {lcIdent, "b"}}},
        LexCase{"UnterminatedComment", "a /* c", kDefaults, {{lcIdent, "a"}, {lcComment, " /* c"}}},
        LexCase{"InlineComment", "// note\nx", kDefaults, {{lcComment, "// note"}, {lcIdent, "x"}}},
        LexCase{"InlineCommentBlanks", "// note\r\nx", kBlanks,
                {{lcComment, "// note"}, {lcBlank, "\r\n"}, {lcIdent, "x"}}},
        LexCase{"TwoComments", "/*a*//*b*/x", kDefaults, {{lcComment, "/*a*/"}, {lcComment, "/*b*/"}, {lcIdent, "x"}}},
        LexCase{"Utf8Identifier", "\xE5\x90\x8D\xE5\xAD\x97=1", kDefaults,
                {{lcIdent, "\xE5\x90\x8D\xE5\xAD\x97"}, {19, "="}, {lcNumber, "1"}}},
        LexCase{"Utf8InString", "'\xC3\xA9t\xC3\xA9'", kDefaults, {{lcString, "\xC3\xA9t\xC3\xA9"}}},
        LexCase{"Statement", "select * from T where A>=:p and B<>'x'", kDefaults,
                {{lcIdent, "select"}, {10, "*"}, {lcIdent, "from"}, {lcIdent, "T"}, {lcIdent, "where"},
                 {lcIdent, "A"}, {20, ">"}, {19, "="}, {16, ":"}, {lcIdent, "p"}, {29, "AND"}, {lcIdent, "B"},
                 {18, "<"}, {20, ">"}, {lcString, "x"}}}),
    [](const ::testing::TestParamInfo<LexCase>& info) { return std::string(info.param.name); });

// A table of its own: ">=" is one entry, so the longest run of symbol characters that is an
// entry wins and the rest is read again.
class ComparisonParser : public TParser {
 public:
  // Codes run 1..5 through the symbols in order, then the keywords go on counting: ">=" is 3, "<>"
  // 4, "(" 5, AND 6, LIKE 7.
  explicit ComparisonParser(const char* text) : TParser(text) {
    static const TLexemTable table{{"<", ">", ">=", "<>", "("}, {"AND", "LIKE", "OR"}};
    SetLexemTable(table);
  }
};

TEST(TParserTable, LongestTableEntryWinsAndRestIsReadAgain) {
  // In the run "<>>=" the longest entry from the start is "<>"; scanning resumes at the second ">"
  // and finds ">=".
  ComparisonParser parser(">=(<>>=");
  std::string lexem;
  EXPECT_EQ(parser.GetNext(lexem), 3);
  EXPECT_EQ(lexem, ">=");
  EXPECT_EQ(parser.GetNext(lexem), 5);
  EXPECT_EQ(parser.GetNext(lexem), 4);
  EXPECT_EQ(lexem, "<>");
  EXPECT_EQ(parser.GetNext(lexem), 3);
  EXPECT_EQ(parser.GetNext(lexem), lcEnd);
}

TEST(TParserTable, KeywordsOfTheSubclassTable) {
  ComparisonParser parser("a like b and c");
  std::vector<int> codes;
  // GetNextCode returns only the code, for callers that do not need the lexeme.
  for (int code; (code = parser.GetNextCode()) != lcEnd;) codes.push_back(code);
  EXPECT_EQ(codes, (std::vector<int>{lcIdent, 7, lcIdent, 6, lcIdent}));
}

// Identifier quotes come from a subclass; the lexeme keeps both quotes and may be a keyword.
class QuotedIdentParser : public TParser {
 public:
  using TParser::TParser;

 protected:
  // These overrides change which quote character opens an identifier and which opens a string.
  bool IsIdentQuote(char c) const override { return c == '"'; }
  bool IsStringQuote(char c) const override { return c == '\''; }
};

TEST(TParserTable, QuotedIdentifierKeepsQuotes) {
  // An unclosed identifier quote runs to the end, like an unclosed string.
  QuotedIdentParser parser("\"My Col\" \"open");
  std::string lexem;
  EXPECT_EQ(parser.GetNext(lexem), lcIdent);
  EXPECT_EQ(lexem, "\"My Col\"");
  EXPECT_EQ(parser.GetNext(lexem), lcIdent);
  EXPECT_EQ(lexem, "\"open");
  EXPECT_EQ(parser.GetNext(lexem), lcEnd);
}

// A subclass whose letters are ASCII only: bytes from 0x80 up start no lexeme. The error shows the
// whole character, and an identifier never stops inside one.
class AsciiParser : public TParser {
 public:
  using TParser::TParser;

 protected:
  // Only ASCII letters count, so a multi-byte character reaches the unknown-symbol error.
  bool IsAlpha(char c) const override { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
};

TEST(TParserErrors, UnknownCharacterNamesItAndStays) {
  // "a" reads as an identifier; the blank is skipped and the control byte after it starts no
  // lexeme.
  std::string text = "a \x01";
  TParser parser(text.c_str());
  std::string lexem;
  EXPECT_EQ(parser.GetNext(lexem), lcIdent);
  try {
    parser.GetNext(lexem);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // The message shows the character in quotes, then its byte in hex after "$".
    EXPECT_EQ(std::string(e.what()), "Parser: The unknown symbol '\x01'  $01");
  }
  // The error leaves the position on the bad byte, 2, after "a ", so the next call fails on it
  // again rather than skipping it.
  EXPECT_EQ(parser.CurrPos(), 2);
  EXPECT_THROW(parser.GetNext(lexem), Exception);  // the same character again
  EXPECT_EQ(parser.CurrPos(), 2);
}

TEST(TParserErrors, DeleteCharacterIsUnknown) {
  TParser parser("\x7F");
  // The inner try checks the message and rethrows, so both the text and the exception type are
  // checked.
  EXPECT_THROW(
      {
        try {
          parser.GetNextCode();
        } catch (const Exception& e) {
          EXPECT_EQ(std::string(e.what()), "Parser: The unknown symbol '\x7F'  $7F");
          throw;
        }
      },
      Exception);
}

TEST(TParserErrors, MultiByteCharacterShownWhole) {
  AsciiParser parser("\xC3\xA9");
  try {
    parser.GetNextCode();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // Every byte of the character appears in quotes, but the hex shows only the lead byte.
    EXPECT_EQ(std::string(e.what()), "Parser: The unknown symbol '\xC3\xA9'  $C3");
  }
}

TEST(TParserErrors, IdentifierNeverEndsInsideACharacter) {
  // An identifier "ab" followed by a 2-byte letter under a class where only the lead byte counts.
  class LeadOnlyParser : public TParser {
   public:
    using TParser::TParser;

   protected:
    // Only lead bytes from 0xC0 up count as letters, not the continuation byte 0xA9.
    bool IsAlpha(char c) const override {
      auto u = static_cast<unsigned char>(c);
      return (u >= 'a' && u <= 'z') || u >= 0xC0;
    }
  };
  LeadOnlyParser parser("ab\xC3\xA9x y");
  std::string lexem;
  EXPECT_EQ(parser.GetNext(lexem), lcIdent);
  // The parser still keeps the whole 2-byte character in the identifier and goes on through "x" to
  // the blank.
  EXPECT_EQ(lexem, "ab\xC3\xA9x");
}

TEST(TParserPositions, BackReadsTheLastLexemeAgain) {
  TParser parser("first second");
  std::string lexem;
  parser.GetNext(lexem);
  parser.GetNext(lexem);
  EXPECT_EQ(lexem, "second");
  // PrevPos is where the last call began scanning, just after "first" (5), so it counts the
  // skipped blank; PrevPrevPos is where the call before began; CurrPos is past "second" (12).
  EXPECT_EQ(parser.PrevPos(), 5);
  EXPECT_EQ(parser.PrevPrevPos(), 0);
  EXPECT_EQ(parser.CurrPos(), 12);
  // Back returns to PrevPos, so the next GetNext scans the blank and "second" again.
  parser.Back();
  EXPECT_EQ(parser.GetNext(lexem), lcIdent);
  EXPECT_EQ(lexem, "second");
  EXPECT_EQ(parser.PrevPos(), 5);  // right after the first identifier, before the blank
  EXPECT_EQ(parser.GetNext(lexem), lcEnd);
}

TEST(TParserPositions, ToLexemStopsAtCodeOrEnd) {
  TParser parser("a , b ; c");
  // Skips tokens until one with code 17, ";" in the default table, and returns that code with
  // CurrPos just past it, 7; with no later ";" it runs to the end and returns lcEnd.
  EXPECT_EQ(parser.ToLexem(17), 17);
  EXPECT_EQ(parser.CurrPos(), 7);
  EXPECT_EQ(parser.ToLexem(17), lcEnd);
}

TEST(TParserPositions, SetTextResets) {
  TParser parser("abc def");
  parser.GetNextCode();
  parser.GetNextCode();
  // SetText resets both positions to 0, dropping all state left from the old text.
  parser.SetText("x");
  EXPECT_EQ(parser.CurrPos(), 0);
  EXPECT_EQ(parser.PrevPos(), 0);
  std::string lexem;
  EXPECT_EQ(parser.GetNext(lexem), lcIdent);
  EXPECT_EQ(lexem, "x");
}

TEST(TParserPositions, CustomCommentBrackets) {
  TParser parser("a {c} b");
  // The comment brackets are settable strings: here braces form a comment instead of lcSymbol
  // tokens, and the lexeme again carries the blank before it.
  parser.CommentBegin = "{";
  parser.CommentEnd = "}";
  std::string lexem;
  parser.GetNext(lexem);
  EXPECT_EQ(parser.GetNext(lexem), lcComment);
  EXPECT_EQ(lexem, " {c}");
}

// Property: with blanks and comments returned, strings quoted and case kept, the lexemes joined
// give the text back and each call's [PrevPos, CurrPos) is exactly its lexeme, end to end.
std::string RandomText(std::mt19937& rng) {
  // Parts include lone quotes, comment openers and closers, and symbols outside the table, so
  // joined texts often hold unterminated strings and comments or split what a single part would
  // form.
  static const std::vector<std::string> parts = {
      " ", "\t", "\r\n", "\n", "a", "Zed", "_x9", "and", "OR", "not", "1", "23", ".", "4.5", "'", "\"",
      "'str'", "/*", "*/", "//", "/", "*", ">=", "<>", "{", "}", "~", "|", "\xC3\xA9", "\xE5\x90\x8D", "[", "]",
      ":", "&", "--", "`", "\\", "e5", "x"};
  std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
  // A length of 0 gives the empty text, which must yield no lexeme at all.
  std::uniform_int_distribution<int> length(0, 40);
  std::string text;
  for (int n = length(rng); n > 0; --n) text += parts[pick(rng)];
  return text;
}

TEST(TParserProperty, LexemesRebuildTheTextAndPositionsTileIt) {
  // A fixed seed gives the same texts every run, so a failing text can be reproduced.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(rng);
    for (bool omitComment : {false, true}) {
      TParser parser(text.c_str());
      parser.OmitBlank = false;
      parser.OmitComment = omitComment;
      parser.Uppercase = false;
      parser.QuotedString = true;
      std::string joined, lexem;
      int expectedStart = 0;
      int calls = 0;
      for (int code; (code = parser.GetNext(lexem)) != lcEnd;) {
        // The cap turns a parser that stops advancing into a failure instead of an endless loop.
        ASSERT_LT(++calls, 10000);
        // Each call starts exactly where the last one ended: no gaps and no overlaps.
        ASSERT_EQ(parser.PrevPos(), expectedStart) << text;
        ASSERT_EQ(text.substr(static_cast<std::size_t>(parser.PrevPos()),
                              static_cast<std::size_t>(parser.CurrPos() - parser.PrevPos())),
                  lexem)
            << text;
        // An empty lexeme would mean no progress.
        ASSERT_FALSE(lexem.empty()) << text;
        // Dropped comments fold into blank lexemes, so no lcComment may appear, yet the text is
        // still fully tiled.
        if (omitComment) {
          ASSERT_NE(code, lcComment);
        }
        joined += lexem;
        expectedStart = parser.CurrPos();
      }
      ASSERT_EQ(joined, text);
      // The final position is the text's length: nothing was left unread.
      ASSERT_EQ(parser.CurrPos(), static_cast<int>(text.size()));
    }
  }
}

// With blanks skipped a call's span may begin with blanks, but the lexeme must be the end of that
// span; comments are still returned, so nothing else may be skipped.
TEST(TParserProperty, WithBlanksOmittedEachLexemeEndsItsSpan) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    const std::string text = RandomText(rng);
    TParser parser(text.c_str());
    parser.Uppercase = false;
    parser.QuotedString = true;
    std::string lexem;
    int lastEnd = 0;
    for (int code; (code = parser.GetNext(lexem)) != lcEnd;) {
      ASSERT_EQ(parser.PrevPos(), lastEnd);
      const std::string span = text.substr(static_cast<std::size_t>(parser.PrevPos()),
                                           static_cast<std::size_t>(parser.CurrPos() - parser.PrevPos()));
      ASSERT_GE(span.size(), lexem.size());
      ASSERT_EQ(span.substr(span.size() - lexem.size()), lexem) << text;
      // What lies before the lexeme was skipped: blanks only.
      for (char c : span.substr(0, span.size() - lexem.size()))
        ASSERT_TRUE(c == ' ' || c == '\t' || c == '\r' || c == '\n') << text;
      lastEnd = parser.CurrPos();
    }
  }
}

// Long runs of symbol characters: the scan stops past the longest table entry. The reference is
// the full scan, which tries every prefix of the whole run; both must give the same lexemes.
class LongSymbolParser : public TParser {
 public:
  // Table() gives one static table shared by every parser and by the reference scan, so both use
  // the same entries.
  explicit LongSymbolParser(const char* text) : TParser(text) { SetLexemTable(Table()); }
  static const TLexemTable& Table() {
    // "<<=>>" is code 6 and "==" code 7; there are no keywords.
    static const TLexemTable table{{"<", ">", ">=", "<>", "(", "<<=>>", "=="}, {}};
    return table;
  }
};

// The slow reference: at each position it tries every prefix of the symbol run and keeps the
// longest that is a table entry, falling back to one lcSymbol character when none is.
std::vector<Token> FullScanSymbols(const std::string& text, const TLexemTable& table) {
  std::vector<Token> tokens;
  const std::string_view all(text);
  for (std::size_t pos = 0; pos < text.size();) {
    // The run ends at the first character outside the five the random texts use; no entry can
    // reach past it.
    std::size_t runEnd = text.find_first_not_of("<>=(!", pos);
    if (runEnd == std::string::npos) runEnd = text.size();
    Token best{lcSymbol, text.substr(pos, 1)};
    for (std::size_t end = pos + 1; end <= runEnd; ++end) {
      for (std::size_t i = 0; i < table.Symbols.size(); ++i) {
        // end only grows, so each later match is longer and the last one kept is the longest.
        if (table.Symbols[i] == all.substr(pos, end - pos)) best = {static_cast<int>(i) + 1, table.Symbols[i]};
      }
    }
    tokens.push_back(best);
    // The lexeme is at least one character, so the loop always advances.
    pos += best.lexem.size();
  }
  return tokens;
}

template <class Parser>
std::vector<Token> Symbols(const std::string& text) {
  Parser parser(text.c_str());
  std::vector<Token> tokens;
  std::string lexem;
  for (int code; (code = parser.GetNext(lexem)) != lcEnd;) tokens.push_back({code, lexem});
  return tokens;
}

TEST(TParserSymbolRuns, LongRunsGiveTheLexemesOfTheFullScan) {
  std::mt19937 rng(35);
  std::uniform_int_distribution<int> pick(0, 4);
  for (int round = 0; round < 60; ++round) {
    std::string text;
    // Long random runs give many prefixes that start an entry and then fail, such as "<<=>" one
    // character short of "<<=>>".
    for (int i = 0; i < 300; ++i) text += "<>=(!"[pick(rng)];
    ASSERT_EQ(Symbols<LongSymbolParser>(text), FullScanSymbols(text, LongSymbolParser::Table())) << round;
  }
  // "<<=>>" twice, then "=="; "<<=>" is no entry, so its longest entry prefix is "<"; "<=>" gives
  // "<" again; "=" alone is no entry, so lcSymbol; then ">".
  const std::string nested = "<<=>><<=>>==<<=>";
  EXPECT_EQ(Symbols<LongSymbolParser>(nested),
            (std::vector<Token>{{6, "<<=>>"}, {6, "<<=>>"}, {7, "=="}, {1, "<"}, {1, "<"}, {lcSymbol, "="}, {2, ">"}}))
      << "the longest entry is found inside a longer run";
}

TEST(TParserSymbolRuns, SixteenThousandParenthesesAreSixteenThousandLexemes) {
  // One run of 16000 "(", each a table entry of its own with code 8; every one must come back
  // separately, none merged or lost.
  const std::string text(16000, '(');
  const std::vector<Token> tokens = Symbols<TParser>(text);
  ASSERT_EQ(tokens.size(), text.size());
  for (const Token& t : tokens) ASSERT_EQ(t, (Token{8, "("}));
}

}  // namespace
}  // namespace da
