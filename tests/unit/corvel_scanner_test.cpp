// The scanner: token codes, longest match, comments and lines, exact numbers,
// and the lexical errors with their texts, lines and exit statuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "corvel_numbers.h"
#include "corvel_parser.h"
#include "corvel_parser.hpp"
#include "corvel_test_support.h"

using corvel_test::RunResult;
using tovi_frontend::CorvelRational;
using tovi_frontend::NumberStatus;

namespace {

// Token names in code order, from 258 on.
const char* const kTokenNames[] = {
    "INTNUM", "RATNUM", "IDENT", "BOOLVAR", "FLOATVAR", "INTVAR", "min", "max", "ln", "exp", "abs",
    "^", "nrt", "cos", "sin", "inf", "-inf", "define", "[", "]", "(", ")", "{", "}", "~", "and",
    "xor", "or", "nand", "nor", "nxor", "->", "<-", "<->", "!", "EXPR", "DECL", "TARGET", "TRANS",
    "int", "float", "INIT", "boole", "'", "false", "true", "<", "<=", "=", "!=", ">=", ">", "+",
    "-", "*", "/", "d.", "PREFIX", "DISTR", "E.", "A.", "R.", "p", "A_FORMULA", "B_FORMULA"};

// Turns one token code into the text the tests compare. Codes 258 to 322 index kTokenNames (65
// names, so 258 is "INTNUM" and 322 is "B_FORMULA"), and any other code is a single character. It
// must run right after each yylex call, before the next call replaces yylval, and only once per
// token, because it frees the value the scanner allocated.
std::string describe(int code) {
  if (code >= 258 && code <= 322) {
    std::string name = kTokenNames[code - 258];
    switch (code) {
      case INTNUM:
        // An integer token has its value in yylval.i_val, so 258 with value 7 reads "INTNUM 7".
        return name + " " + std::to_string(yylval.i_val);
      case RATNUM: {
        // The fraction is printed unreduced as the scanner built it, so "2.50" reads "RATNUM
        // 250/100".
        std::string s = name + " " + std::to_string(yylval.r_val->numerator) + "/" +
                        std::to_string(yylval.r_val->denominator);
        // The scanner hands over a heap rational for each RATNUM; freeing it here means a second
        // describe of the same token would read freed memory.
        delete yylval.r_val;
        return s;
      }
      case IDENT:
      case BOOLVAR:
      case FLOATVAR:
      case INTVAR: {
        std::string s = name + " " + yylval.s_val;
        // Identifier and variable names come as arrays allocated with new[], so they are released
        // with delete[].
        delete[] yylval.s_val;
        return s;
      }
      default:
        return name;
    }
  }
  // Codes below 258 are the character itself, so ';' reads "char 59".
  return "char " + std::to_string(code);
}

// Scans the whole input that `set_input` installs, with b Boolean, i
// integer, x real and c defined; with `lines` each token carries its line.
std::vector<std::string> scanInput(const std::function<void()>& set_input, bool p_mode, bool lines) {
  // The four declarations must come before the scan, because the scanner returns BOOLVAR, INTVAR
  // or FLOATVAR only for declared names and IDENT for all others.
  CorvelBooleVarmap.addVariable("b");
  CorvelIntVarmap.addVariable("i");
  CorvelFloatVarmap.addVariable("x");
  CorvelFloatVarmap.addVariable("c");
  // Decides whether a lone "p" is the keyword or an identifier; see KeywordPOnlyInPMode.
  p_keyword_mode = p_mode;
  set_input();
  std::vector<std::string> tokens;
  // yylex returns 0 at the end of the input, so an empty text gives an empty list.
  for (int code = yylex(); code != 0; code = yylex())
    tokens.push_back(lines ? std::to_string(yylineno) + ": " + describe(code) : describe(code));
  // Every scan ends with clearTables, as each test here does after using the scanner.
  tovi_frontend::CORVELParseTree::clearTables();
  return tokens;
}

std::vector<std::string> scan(const std::string& text, bool p_mode = false) {
  // The lambda holds text by reference; scanInput calls it before returning, so c_str stays valid
  // for the whole scan.
  return scanInput([&] { corvel_scanner_set_text(text.c_str()); }, p_mode, false);
}

// A file of this test process holding `bytes`; removed with the object.
struct ModelFile {
  std::string path;
  explicit ModelFile(const std::string& bytes)
      : path(::testing::TempDir() + "corvel_scanner_" + std::to_string(getpid()) + ".crv") {
    // Binary mode writes bytes such as \r and NUL unchanged, which the escape tests need.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~ModelFile() { std::remove(path.c_str()); }
};

std::vector<std::string> scanFile(const std::string& bytes) {
  ModelFile file(bytes);
  // The file is scanned with line numbers on, so its results compare with scanInput over the same
  // text in memory.
  return scanInput([&] { corvel_scanner_set_file(std::fopen(file.path.c_str(), "r")); }, false, true);
}

TEST(CorvelScanner, TokenCodesFollowTheTable) {
  // Each fixed lexeme, synonyms included, against its code.
  struct Case { const char* text; int code; };
  // Synonyms share a code, for example "and" and "&&" both 283, "+inf" and "inf" 273. "p" is
  // absent because it is a keyword only in p mode, and 0xB4 comes back as its own byte, 180.
  const Case cases[] = {
      {"min", 264}, {"max", 265}, {"ln", 266}, {"exp", 267}, {"abs", 268}, {"^", 269},
      {"nrt", 270}, {"cos", 271}, {"sin", 272}, {"inf", 273}, {"+inf", 273}, {"-inf", 274},
      {"define", 275}, {"[", 276}, {"]", 277}, {"(", 278}, {")", 279}, {"{", 280}, {"}", 281},
      {"~", 282}, {"and", 283}, {"&&", 283}, {"xor", 284}, {"or", 285}, {"||", 285},
      {"nand", 286}, {"nor", 287}, {"nxor", 288}, {"->", 289}, {"impl", 289}, {"implies", 289},
      {"<-", 290}, {"<->", 291}, {"iff", 291}, {"!", 292}, {"not", 292}, {"EXPR", 293},
      {"DECL", 294}, {"TARGET", 295}, {"TRANS", 296}, {"int", 297}, {"float", 298},
      {"lp_float", 298}, {"INIT", 299}, {"boole", 300}, {"'", 301}, {"false", 302},
      {"true", 303}, {"<", 304}, {"<=", 305}, {"=", 306}, {"!=", 307}, {">=", 308}, {">", 309},
      {"+", 310}, {"-", 311}, {"*", 312}, {"/", 313}, {"d.", 314}, {"PREFIX", 315},
      {"DISTR", 316}, {"E.", 317}, {"A.", 318}, {"R.", 319}, {"A_FORMULA", 321},
      {"B_FORMULA", 322}, {";", ';'}, {",", ','}, {":", ':'}, {"$", '$'}, {"?", '?'},
      {"\xB4", 0xB4}};
  for (const Case& c : cases) {
    CorvelRational dummy{0, 1};
    (void)dummy;
    corvel_scanner_set_text(c.text);
    // Each lexeme must be exactly one token, followed by the end of input.
    EXPECT_EQ(yylex(), c.code) << c.text;
    EXPECT_EQ(yylex(), 0) << c.text;
    tovi_frontend::CORVELParseTree::clearTables();
  }
}

TEST(CorvelScanner, LongestMatchAndClassification) {
  struct Case { const char* text; std::vector<std::string> tokens; };
  // "--" starts a comment, so "x--1" is only x. "<-->" gives "<-" then "->", because "<->" needs
  // '>' as its third character. "007" is three INTNUMs, and "1.5e" leaves "e" to an identifier
  // because an exponent needs digits.
  const Case cases[] = {
      {"x--1", {"FLOATVAR x"}},
      {"+inf + inf", {"inf", "+", "inf"}},
      {"- inf -inf", {"-", "inf", "-inf"}},
      {"<-->", {"<-", "->"}},
      {"<->", {"<->"}},
      {"1. 1.e5 2.50", {"RATNUM 1/1", "RATNUM 100000/1", "RATNUM 250/100"}},
      {"007", {"INTNUM 0", "INTNUM 0", "INTNUM 7"}},
      {"00.5", {"INTNUM 0", "RATNUM 5/10"}},
      {"1.5e", {"RATNUM 15/10", "IDENT e"}},
      {"1e5 1E5 1.5E3 1.5e3", {"RATNUM 100000/1", "RATNUM 100000/1", "RATNUM 15000/10",
                               "RATNUM 15000/10"}},
      {"3.e-2 0e99 2e+1", {"RATNUM 3/100", "RATNUM 0/1", "RATNUM 20/1"}},
      {"Define AND TRUE definex define", {"IDENT Define", "IDENT AND", "IDENT TRUE",
                                          "IDENT definex", "define"}},
      {"extern x externx", {"FLOATVAR x", "IDENT externx"}},
      {"yylineno=1; yylineno", {"IDENT yylineno"}},
      {"b i x c y b_2", {"BOOLVAR b", "INTVAR i", "FLOATVAR x", "FLOATVAR c", "IDENT y",
                         "IDENT b_2"}},
      {"p q", {"IDENT p", "IDENT q"}},
      {"d.x E.q A.q R.q", {"d.", "FLOATVAR x", "E.", "IDENT q", "A.", "IDENT q", "R.", "IDENT q"}},
      {"x'y", {"FLOATVAR x", "'", "IDENT y"}},
      {"9223372036854775806", {"INTNUM 9223372036854775806"}},
      {"0.123456789012345678", {"RATNUM 123456789012345678/1000000000000000000"}},
      {"a -- a comment\n  b", {"IDENT a", "BOOLVAR b"}},
      {"x -- the end of the file in a comment", {"FLOATVAR x"}},
  };
  // The whole token list is compared, so a missing or extra token fails the case.
  for (const Case& c : cases) EXPECT_EQ(scan(c.text), c.tokens) << c.text;
}

TEST(CorvelScanner, KeywordPOnlyInPMode) {
  // In p mode only the exact lexeme "p" is the keyword; "pp" is still an identifier.
  EXPECT_EQ(scan("p pp", true), (std::vector<std::string>{"p", "IDENT pp"}));
  EXPECT_EQ(scan("p", false), (std::vector<std::string>{"IDENT p"}));
}

TEST(CorvelScanner, LinesAreCountedInCommentsToo) {
  corvel_scanner_set_text("a\n-- one\n\n -- two\nb");
  EXPECT_EQ(yylex(), IDENT);
  delete[] yylval.s_val;
  EXPECT_EQ(yylineno, 1);
  EXPECT_EQ(yylex(), IDENT);
  delete[] yylval.s_val;
  EXPECT_EQ(yylineno, 5);
  tovi_frontend::CORVELParseTree::clearTables();
}

TEST(CorvelNumbers, DecimalConversion) {
  struct Case { const char* text; NumberStatus status; int64_t num; int64_t den; };
  // "1.5e3" gives numerator 15 over 10 for its one fraction digit, and the exponent multiplies
  // only the numerator, giving 15000/10. "3.e-2" gives 3/1, and the negative exponent moves to the
  // denominator as 3/100. A zero numerator is accepted with any exponent.
  const Case cases[] = {
      {"2.50", NumberStatus::ok, 250, 100},
      {"1.5e3", NumberStatus::ok, 15000, 10},
      {"3.e-2", NumberStatus::ok, 3, 100},
      {"1.", NumberStatus::ok, 1, 1},
      {"0e99", NumberStatus::ok, 0, 1},
      {"0e2147483647", NumberStatus::ok, 0, 1},
      {"922337203685477579e1", NumberStatus::ok, 9223372036854775790, 1},
      {"922337203685477580e1", NumberStatus::not_representable, 0, 0},
      {"1e18", NumberStatus::ok, 1000000000000000000, 1},
      {"1e19", NumberStatus::not_representable, 0, 0},
      {"1e-18", NumberStatus::ok, 1, 1000000000000000000},
      {"1e-19", NumberStatus::not_representable, 0, 0},
      {"0.000000000000000001", NumberStatus::ok, 1, 1000000000000000000},
      {"0.0000000000000000001", NumberStatus::decimal_too_large, 0, 0},
      {"9223372036854775807.0", NumberStatus::decimal_too_large, 0, 0},
      {"922337203685477580.6", NumberStatus::ok, 9223372036854775806, 10},
      {"922337203685477580.7", NumberStatus::decimal_too_large, 0, 0},
      {"1e2147483648", NumberStatus::not_representable, 0, 0},
      {"1e-2147483649", NumberStatus::not_representable, 0, 0},
      {"1e99999999999999999999", NumberStatus::not_representable, 0, 0},
  };
  for (const Case& c : cases) {
    // r is written only when the status is ok, so the parts are compared only then.
    CorvelRational r{0, 0};
    NumberStatus s = tovi_frontend::convertDecimalLiteral(c.text, r);
    EXPECT_EQ(s, c.status) << c.text;
    if (s == NumberStatus::ok) {
      EXPECT_EQ(r.numerator, c.num) << c.text;
      EXPECT_EQ(r.denominator, c.den) << c.text;
    }
  }
}

TEST(CorvelNumbers, IntegerConversion) {
  int64_t v = 0;
  // 9223372036854775806 is the largest integer accepted, one below the int64_t maximum;
  // "922337203685477580.6" in the decimal cases sits at the same bound.
  EXPECT_EQ(tovi_frontend::convertIntegerLiteral("9223372036854775806", v), NumberStatus::ok);
  EXPECT_EQ(v, 9223372036854775806);
  EXPECT_EQ(tovi_frontend::convertIntegerLiteral("9223372036854775807", v),
            NumberStatus::integer_too_large);
  EXPECT_EQ(tovi_frontend::convertIntegerLiteral("99999999999999999999", v),
            NumberStatus::integer_too_large);
}

// Lexical errors inside a model: the whole standard output and the status.
TEST(CorvelScanner, LexicalErrors) {
  const std::string head = "DECL\nfloat [0, 1] x;\nEXPR\n";
  const std::string unknown =
      "Error: Input character can not be associated with a token class.\n";
  struct Case { std::string body; std::string out; };
  const Case cases[] = {
      {"x > .5;", "\".\"\n" + unknown + "at line 4 . is unknown\n"},
      {"x > 1 &&& x < 1;", "\"&\"\n" + unknown + "at line 4 & is unknown\n"},
      {"x > 1 | x < 1;", "\"|\"\n" + unknown + "at line 4 | is unknown\n"},
      {"x > 1;\r\n", "\"\\x0D\"\n" + unknown + "at line 4 \\x0D is unknown\n"},
      {"x > _y;", "\"_\"\n" + unknown + "at line 4 _ is unknown\n"},
      {"\n\nx > #;", "\"#\"\n" + unknown + "at line 6 # is unknown\n"},
      {"x > \xC3;", "\"\\xC3\"\n" + unknown + "at line 4 \\xC3 is unknown\n"},
      {"x > 9223372036854775807;",
       "Integer number cannot be parsed correct \nas it is greater than LONG_MAX!!!\n"
       "==> terminating !!\nfile corvel_flexer\n\n"
       "at line 4 9223372036854775807 is unknown\n"},
      {"x > 0.0000000000000000001;",
       "Float number cannot be parsed correctly \nas numerator or denominator are greater "
       "than LONG_MAX!\nTerminating.\n(file corvel_flexer)\n\n"
       "at line 4 0.0000000000000000001 is unknown\n"},
      {"x > 1e19;",
       "This number cannot be represented using the rational number representation currently "
       "employed by the frontend. Terminating. (corvel_flexer)\nat line 4 1e19 is unknown\n"},
      {"x > 1e4294967296;",
       "This number cannot be represented using the rational number representation currently "
       "employed by the frontend. Terminating. (corvel_flexer)\nat line 4 1e4294967296 is "
       "unknown\n"},
  };
  for (const Case& c : cases) {
    // A lexical error ends the program, so the parse runs in a child and its standard output and
    // exit status are compared.
    RunResult r = corvel_test::parseInChild(head + c.body);
    EXPECT_EQ(r.status, 1) << c.body;
    EXPECT_EQ(r.out, c.out) << c.body;
  }
}

// The byte 0xB4 and the other stray single characters are tokens the grammar
// has no place for: a syntax error at that token, never the end of the input.
TEST(CorvelScanner, StrayCharactersAreSyntaxErrors) {
  struct Case { const char* ch; const char* shown; };
  // "~" is token 282 yet has no place at the start of a formula, so like the other three it is a
  // syntax error.
  for (const Case& c : {Case{"\xB4", "\\xB4"}, Case{"$", "$"}, Case{"?", "?"}, Case{"~", "~"}}) {
    RunResult r = corvel_test::parseInChild(std::string("DECL\nboole a;\nEXPR\n") + c.ch +
                                            " a;\n");
    EXPECT_EQ(r.status, 1) << c.shown;
    EXPECT_EQ(r.out, std::string("syntax error\nat line 4 ") + c.shown + " is unknown\n") << c.shown;
  }
}

// A character no token begins with is shown in both lines of its message as
// printable text: printable ASCII as it is, any other byte as \xHH.  The
// same from a file (which may hold a NUL byte) and from memory.
TEST(CorvelScanner, UnreadableCharactersArePrintedAsEscapes) {
  const std::string head = "DECL\nfloat [0, 1] x;\nEXPR\nx > ";
  struct Case { std::string byte; std::string shown; };
  const Case cases[] = {
      {std::string(1, '\0'), "\\x00"}, {"\x01", "\\x01"}, {"\r", "\\x0D"}, {"\x1B", "\\x1B"},
      {"\x7F", "\\x7F"}, {"\x80", "\\x80"}, {"\xB3", "\\xB3"}, {"\xB5", "\\xB5"},
      {"\xE9", "\\xE9"}, {"\xFF", "\\xFF"}, {"#", "#"}, {"\\", "\\"}, {"\"", "\""},
      {"`", "`"}, {"_", "_"}};
  for (const Case& c : cases) {
    const std::string text = head + c.byte + " 1;\n";
    const std::string expected = "\"" + c.shown + "\"\n" +
                                 "Error: Input character can not be associated with a token class.\n" +
                                 "at line 4 " + c.shown + " is unknown\n";
    ModelFile file(text);
    // A second argument of true names a file, while parseInChild passes false for a text in
    // memory; the file path is the only way to deliver a NUL byte.
    RunResult from_file = corvel_test::runInChild([&] {
      tovi_frontend::CORVELParseTree tree(file.path.c_str(), true, false);
    });
    EXPECT_EQ(from_file.status, 1) << c.shown;
    EXPECT_EQ(from_file.out, expected) << c.shown;
    // A C string in memory ends at the NUL, so that case is checked only from the file.
    if (c.byte[0] == '\0') continue;  // a text in memory ends at a NUL byte
    RunResult from_memory = corvel_test::parseInChild(text);
    EXPECT_EQ(from_memory.status, 1) << c.shown;
    EXPECT_EQ(from_memory.out, expected) << c.shown;
  }
}

TEST(CorvelScanner, PrintableBytesOfEveryByte) {
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const std::string shown = printableBytes(&byte, 1);
    // Printable ASCII, 0x20 to 0x7E, passes unchanged; 0x7F and all bytes above it are escaped.
    if (b >= 0x20 && b <= 0x7E) {
      EXPECT_EQ(shown, std::string(1, byte)) << b;
    } else {
      ASSERT_EQ(shown.size(), 4u) << b;
      EXPECT_EQ(shown.substr(0, 2), "\\x") << b;
      EXPECT_EQ(std::stoi(shown.substr(2), nullptr, 16), b) << shown;
      // The two hex digits are uppercase: 233 gives 233 >> 4 = 14, 'E', and 233 & 15 = 9, so
      // "\xE9".
      EXPECT_EQ(shown.substr(2), "0123456789ABCDEF"[b >> 4] + std::string(1, "0123456789ABCDEF"[b & 15]));
    }
  }
  // The explicit length takes in the embedded NUL, which appears as \x00.
  EXPECT_EQ(printableBytes("a\0b\xE9", 4), "a\\x00b\\xE9");
  EXPECT_EQ(printableBytes("", 0), "");
}

// A file is scanned as the same text in memory would be: tokens, their lines
// and long tokens alike, across any reading boundary.
TEST(CorvelScanner, FileAndMemoryGiveTheSameTokens) {
  // A 300000-character name and comment are far longer than one read, so a token has to span
  // reading boundaries.
  const std::string long_name = "n" + std::string(300000, 'a') + "_9";
  const std::string long_comment = "-- " + std::string(300000, 'x') + "\n";
  std::string many;
  // 20000 repetitions of two lines each make 40000 lines, testing that line counts stay the same
  // over many reads.
  for (int i = 0; i < 20000; ++i) many += "b and i >= " + std::to_string(i) + " -- c\n x' <= 1.5e3;\n";
  const std::string texts[] = {
      long_name,
      "b " + long_name + " x\n" + long_name + "\n",
      long_comment + "x\n" + long_comment + long_comment + "i",
      "x " + long_comment,
      many,
      many + long_name + "\n" + long_comment + many,
      "",
      "\n\n",
  };
  for (const std::string& text : texts) {
    const std::vector<std::string> from_memory =
        scanInput([&] { corvel_scanner_set_text(text.c_str()); }, false, true);
    // Line numbers are part of each entry, so any drift in counting lines across reads shows up
    // here.
    EXPECT_EQ(scanFile(text), from_memory) << text.substr(0, 40);
  }
  EXPECT_EQ(scanFile(long_name), std::vector<std::string>{"1: IDENT " + long_name});
}

// A file that cannot be read as a file (here a directory) ends the program
// with the scanner's read error before any token.
TEST(CorvelScanner, UnreadableFile) {
  RunResult r = corvel_test::runInChild([] {
    // A directory opens but cannot be read as a file, so the scanner's read fails.
    tovi_frontend::CORVELParseTree tree(::testing::TempDir().c_str(), true, false);
  });
  // Status 2 and the message on standard error come from flex's fatal read error, apart from the
  // status 1 of lexical errors.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "input in flex scanner failed\n");
}

}  // namespace
