/*
 * Evaluates short texts and constant lines in the plain dialect and compares the value and the
 * exact list of messages. Table rows get a fresh harness, so they cannot affect one another, while
 * the lines within one constant row share a state and build on each other. An erroneous expression
 * still yields a value, which is why the error rows check both. The last tests fill the constant
 * table directly to reach its capacity and name length limits.
 */
#include <gtest/gtest.h>

#include <climits>

#include "expr_dialects.h"
#include "expr_harness.h"

namespace {

// One expression with its result; an empty message list also demands that nothing is reported.
struct Case {
    const char* text;
    int32_t value;
    std::vector<std::string> messages;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// Case. Failing rows are then shown by their expression text.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ExpressionTable : public ::testing::TestWithParam<Case> {};

TEST_P(ExpressionTable, ValueAndMessages)
{
    const Case& c = GetParam();
    ExprHarness h(test_dialects::PLAIN);
    EXPECT_EQ(h.eval(c.text), c.value);
    EXPECT_EQ(h.messages, c.messages);
}

// Blanks inside a number are skipped, so "1 2" is 12. Division cuts toward zero, and a shift count
// uses only its low 5 bits: 1<<33 shifts by 1 and gives 2. Single letters are predefined with
// their upper-case codes, so z is 90.
INSTANTIATE_TEST_SUITE_P(
    Operators, ExpressionTable,
    ::testing::Values(Case{"-(2+3)*2", -10, {}}, Case{"- 2", -2, {}}, Case{"1 2", 12, {}},
                      Case{"1 000", 1000, {}}, Case{"$FF FF", 65535, {}}, Case{"$ 1 F", 31, {}},
                      Case{"$ff", 255, {}}, Case{"$", 0, {}}, Case{"%1010", 10, {}},
                      Case{"%", 0, {}}, Case{"-2*3", -6, {}}, Case{"~0", -1, {}},
                      Case{"~(0)", -1, {}}, Case{"+5", 5, {}}, Case{"7/2", 3, {}},
                      Case{"-7/2", -3, {}}, Case{"7/-2", -3, {}}, Case{"1<<33", 2, {}},
                      Case{"-16>>2", -4, {}}, Case{"1+2<<3", 24, {}}, Case{"6&3|8", 10, {}},
                      Case{"5^3|8", 14, {}}, Case{"10-2-3", 5, {}}, Case{"100/10/5", 2, {}},
                      Case{" ( 1 + 2 ) * 3 ", 9, {}}, Case{"A", 65, {}}, Case{"z", 90, {}},
                      Case{"-A", -65, {}}));

// Arithmetic wraps at 32 bits instead of failing: $1FFFFFFFF keeps its low 32 bits and is -1. A
// shift by -1 is a shift by 31. INT_MIN / -1 has to give INT_MIN, a division that is undefined for
// plain int in C++ and may trap.
INSTANTIATE_TEST_SUITE_P(
    Wrapping, ExpressionTable,
    ::testing::Values(Case{"2147483647+1", INT_MIN, {}}, Case{"-2147483647-2", INT_MAX, {}},
                      Case{"2147483648", INT_MIN, {}}, Case{"4294967296", 0, {}},
                      Case{"$1FFFFFFFF", -1, {}}, Case{"65536*65536", 0, {}},
                      Case{"-2147483648/-1", INT_MIN, {}}, Case{"-(-2147483648)", INT_MIN, {}},
                      Case{"1<<31", INT_MIN, {}}, Case{"1<<-1", INT_MIN, {}},
                      Case{"-1>>-1", -1, {}}, Case{"-1<<32", -1, {}},
                      Case{"$80000000>>31", -1, {}}));

// After an error the evaluation goes on with a substitute: a missing operand counts as 1, so "2*"
// is 2, an undefined constant counts as 0, and a division by zero keeps its left side. One mistake
// can give several messages, as LO() does for the missing argument and the bracket.
INSTANTIATE_TEST_SUITE_P(
    Errors, ExpressionTable,
    ::testing::Values(
        Case{"4/0", 4, {"division by zero"}}, Case{"(1+2", 3, {"missing bracket ')'"}},
        Case{"1+2)", 3, {"missing opening bracket '('"}},
        Case{"-~5", 1, {"missing number or Constant: '~5'"}},
        Case{"", 1, {"missing number or Constant: ''"}},
        Case{"2*", 2, {"missing number or Constant: ''"}},
        Case{"--5", -4, {"missing number or Constant: '--5'"}},
        Case{"FOO", 0, {"Constant \"FOO\" not defined !"}},
        Case{"MIN (1,2)", 0, {"Constant \"MIN\" not defined !"}},
        Case{"1[", 1, {"Unknown Character '['"}}, Case{"1{", 1, {"Unknown Character '{'"}},
        Case{"(1[)", 1, {"Unknown Character '['", "missing bracket ')'", "Unknown Character '['"}},
        Case{"FOO(1)", 0, {"unknown function \"FOO()\"!"}},
        Case{"LO()", 1, {"missing number or Constant: ')'", "missing bracket ')'"}}));

INSTANTIATE_TEST_SUITE_P(
    Functions, ExpressionTable,
    ::testing::Values(
        Case{"LO($1234)", 52, {}}, Case{"HI($1234)", 18, {}}, Case{"HI(-1)", 255, {}},
        Case{"lo(300)", 44, {}}, Case{"LO(1,2)", 0, {"LO(): wrong number of parameters!"}},
        Case{"SIN(450,100)", 70, {}}, Case{"SIN(-450,100)", -70, {}}, Case{"SIN(900,100)", 100, {}},
        Case{"SIN(-900,100)", -100, {}}, Case{"COS(0,50)", 50, {}}, Case{"COS(900,100)", 0, {}},
        Case{"TAN(450,100)", 99, {}}, Case{"TAN(900,1000)", INT_MIN, {}},
        Case{"SIN(900,2147483647)", INT_MAX, {}}, Case{"SIN(2700,-2147483648)", INT_MIN, {}},
        Case{"SIN(1)", 0, {"SIN(): wrong number of parameters!"}}, Case{"MOD(-7,3)", -1, {}},
        Case{"MOD(7,-3)", 1, {}}, Case{"MOD(7,0)", 0, {"division by zero"}},
        Case{"MOD(-2147483648,-1)", 0, {}}, Case{"MIN(5,-3,4)", -3, {}}, Case{"MAX(1,9,3)", 9, {}},
        Case{"MIN(5)", 0, {"MIN(): wrong number of parameters!"}}, Case{"AVG(1,2)", 1, {}},
        Case{"AVG(-3,-4)", -3, {}}, Case{"AVG(2147483647,1)", -1073741824, {}},
        Case{"MAX( 1 , 2 )+1", 3, {}}, Case{"STRING_P(1,1,0)", 0, {}},
        Case{"STRING_P(2,3,4,5)", 1 + 32 + 16384 + 327680, {}},
        Case{"STRING_P(0,0,0)", 7 + 7 * 16, {}},
        Case{"STRING_P(1,1)",
             0,
             {"wrong number of parameter! STRING_P(zoomX,zoomY,height[,space])"}},
        Case{"string_p(1,1,0)", 0, {}},
        Case{"STRING_W(1,2)", 0, {"wrong number of parameter! STRING_W/H(!NAME!,par,font)"}},
        Case{"PICTURE_W(3)", 0, {"PICTURE number 3 is not available!"}},
        Case{"picture_h(3)", 0, {"picture number 3 is not available!"}},
        Case{"PICTURE_X(7)", 0, {"PICTURE number 7 is not available!"}},
        Case{"PICTURE_W(3,4)", 0, {"PICTURE_W(): wrong number of parameters!"}},
        Case{"PICTURE__W(3)", 0, {"unknown function \"PICTURE__W()\"!"}},
        Case{"X(3)", 0, {"unknown function \"X()\"!"}}));

// Callers go on reading at the cursor, so blanks behind an expression are consumed and the comma
// is not. A blank between name and bracket makes MIN a constant instead of a function, and "(1,2)"
// is left unread.
TEST(Expression, CursorStopsBehindExpressionAndBlanks)
{
    ExprHarness h(test_dialects::PLAIN);
    h.set_line("1+2  ,7");
    EXPECT_EQ(evaluate_expression(h.state), 3);
    EXPECT_EQ(h.state.cursor.peek(), ',');
    h.set_line("MIN (1,2)");
    evaluate_parameter(h.state);
    EXPECT_EQ(h.state.cursor.rest(), "(1,2)");
}

// With page_suffix set, '[' ends the expression silently and stays for the caller; without it, the
// same character is reported as unknown.
TEST(Expression, PageSuffixAllowsBracket)
{
    ExprHarness h(test_dialects::PLAIN);
    h.state.page_suffix = true;
    EXPECT_EQ(h.eval("5[2]"), 5);
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(h.state.cursor.peek(), '[');
}

// A step in front yields the new value and a step behind yields the old one, but both store at
// once. The lines depend on each other through CNT: -CNT-- reads 6, gives -6 and leaves 5, so the
// sum further down is 5 + 6. Stepping an undefined name reports it, starts from 0 and defines it.
TEST(Expression, StepsInsideExpressions)
{
    ExprHarness h(test_dialects::PLAIN);
    h.constant_line("CNT=5");
    EXPECT_EQ(h.eval("CNT++"), 5);
    EXPECT_EQ(h.value("CNT"), 6);
    EXPECT_EQ(h.eval("++CNT"), 7);
    EXPECT_EQ(h.value("CNT"), 7);
    EXPECT_EQ(h.eval("-- CNT"), 6);
    EXPECT_EQ(h.eval("-CNT--"), -6);
    EXPECT_EQ(h.value("CNT"), 5);
    EXPECT_EQ(h.eval("CNT++ + CNT"), 11);  // the step is stored before the right side
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(h.eval("++NEW"), 1);
    EXPECT_EQ(h.messages, std::vector<std::string>{"Constant \"NEW\" not defined !"});
    EXPECT_EQ(h.value("NEW"), 1);
}

// The depth limit lies somewhere between the 100 levels accepted here and the 5000 refused. The
// refusal has to be the only message, without thousands of missing-bracket errors behind it, and
// the value is 0.
TEST(Expression, DeepNestingIsRefusedOnce)
{
    ExprHarness h(test_dialects::PLAIN);
    std::string deep(5000, '(');
    deep += "1";
    EXPECT_EQ(h.eval(deep), 0);
    EXPECT_EQ(h.messages, std::vector<std::string>{"expression nested too deeply"});
    // Nesting a real source uses is fine.
    std::string ok = std::string(100, '(') + "1" + std::string(100, ')');
    h.messages.clear();
    EXPECT_EQ(h.eval(ok), 1);
    EXPECT_TRUE(h.messages.empty());
}

TEST(Expression, ArgumentsBeyondTheLimit)
{
    ExprHarness h(test_dialects::PLAIN);
    std::string call = "MAX(1";
    // With the leading 1 this makes 201 arguments, one more than accepted; the second call has
    // exactly 200 and yields its maximum, 2.
    for (int i = 0; i < 200; ++i)
        call += ",2";
    EXPECT_EQ(h.eval(call + ")"), 0);
    EXPECT_EQ(h.messages, std::vector<std::string>{"MAX(): wrong number of parameters!"});
    h.messages.clear();
    call = "MAX(1";
    for (int i = 0; i < 199; ++i)
        call += ",2";
    EXPECT_EQ(h.eval(call + ")"), 2);
    EXPECT_TRUE(h.messages.empty());
}

// Constant lines: each row runs its lines on a fresh state, then checks one constant.
struct LineCase {
    // Must not be empty, because PrintTo shows the last line, the one a row is mainly about.
    std::vector<const char*> lines;
    const char* name;
    int32_t value;
    std::vector<std::string> messages;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << '"' << c.lines.back() << '"';
}

class ConstantLines : public ::testing::TestWithParam<LineCase> {};

// Lines of a row run in order on one state. A line with an error in its expression still counts as
// Done, since it was recognised as a constant line.
TEST_P(ConstantLines, StoreValue)
{
    const LineCase& c = GetParam();
    ExprHarness h(test_dialects::PLAIN);
    for (const char* l : c.lines)
        EXPECT_EQ(h.constant_line(l), ExprLineResult::Done) << l;
    EXPECT_EQ(h.value(c.name), c.value);
    EXPECT_EQ(h.messages, c.messages);
}

// "<=" works like "<<=", so X <= 3 turns 1 into 8. A blank inside "+ =" breaks the operator and
// the line simply stores 1. An undefined name is reported and starts from 0, a failed division or
// unknown operator keeps the old value, and text behind a complete expression or step is ignored:
// "--X = 100" only steps 5 down to 4.
INSTANTIATE_TEST_SUITE_P(
    Table, ConstantLines,
    ::testing::Values(
        LineCase{{"X = 7 / 0"}, "X", 7, {"division by zero"}},
        LineCase{{"YY += 3"}, "YY", 3, {"Constant \"YY\" not defined !"}},
        LineCase{{"X=1", "X <<= 33"}, "X", 2, {}}, LineCase{{"X=1", "X <= 3"}, "X", 8, {}},
        LineCase{{"X=-16", "X>>=2"}, "X", -4, {}}, LineCase{{"Z = -(2+3)*2"}, "Z", -10, {}},
        LineCase{{"Z = - 2"}, "Z", -2, {}}, LineCase{{"Z = 1 2"}, "Z", 12, {}},
        LineCase{{"Z = (1+2"}, "Z", 3, {"missing bracket ')'"}},
        LineCase{{"Z = 1+2)"}, "Z", 3, {"missing opening bracket '('"}},
        LineCase{{"Z = MIN (1,2)"}, "Z", 0, {"Constant \"MIN\" not defined !"}},
        LineCase{{"PICTURE 1 <a=b.bmp>"}, "PICTURE", 66, {}},
        LineCase{{"X=9", "X + = 1"}, "X", 1, {}}, LineCase{{"X=5 ; X=6"}, "X", 5, {}},
        LineCase{{"X=5 junk after"}, "X", 5, {}}, LineCase{{"X=10", "X-=3"}, "X", 7, {}},
        LineCase{{"X=10", "X*=3"}, "X", 30, {}}, LineCase{{"X=-7", "X/=2"}, "X", -3, {}},
        LineCase{{"X=10", "X/=0"}, "X", 10, {"division by zero"}},
        LineCase{{"X=12", "X&=10"}, "X", 8, {}}, LineCase{{"X=12", "X|=3"}, "X", 15, {}},
        LineCase{{"X=12", "X^=4"}, "X", 8, {}},
        LineCase{{"X=12", "X%=5"}, "X", 12, {"unknown operand '%='"}},
        LineCase{{"NEW%=5"}, "NEW", 0, {"Constant \"NEW\" not defined !", "unknown operand '%='"}},
        LineCase{{"M=-2147483648", "M/=-1"}, "M", INT_MIN, {}},
        LineCase{{"M=2147483647", "M+=1"}, "M", INT_MIN, {}},
        LineCase{{"M=65536", "M*=65536"}, "M", 0, {}},
        LineCase{{"X=1", "X<<=-1"}, "X", INT_MIN, {}}, LineCase{{"X=5", "X++"}, "X", 6, {}},
        LineCase{{"X=5", "X--"}, "X", 4, {}}, LineCase{{"X=5", "++X"}, "X", 6, {}},
        LineCase{{"X=5", "  --X = 100"}, "X", 4, {}},
        LineCase{{"M=2147483647", "++M"}, "M", INT_MIN, {}},
        LineCase{{"COUNT++"}, "COUNT", 1, {"Constant \"COUNT\" not defined !"}},
        LineCase{{"abc=1", "ABC+=1"}, "Abc", 2, {}}, LineCase{{"_u1 = $10"}, "_U1", 16, {}},
        LineCase{{"A=1"}, "a", 1, {}}));

// The '=' is looked for only in front of a comment, so "; xy=1" defines nothing. The cursor has to
// be back at 0, since the keyword is still to be read from the start of the line.
TEST(ConstantLine, WithoutEqualsIsAKeyword)
{
    ExprHarness h(test_dialects::PLAIN);
    EXPECT_EQ(h.constant_line("MACRO 5"), ExprLineResult::Keyword);
    EXPECT_EQ(h.state.cursor.pos, 0u);
    EXPECT_EQ(h.constant_line("INCLUDE <a.lmi> ; xy=1"), ExprLineResult::Keyword);
    EXPECT_FALSE(h.defined("INCLUDE"));
    EXPECT_FALSE(h.defined("xy"));
    EXPECT_TRUE(h.messages.empty());
}

// Lookup ignores case, so both lines set the same entry, and the second one also replaces the
// stored spelling.
TEST(ConstantLine, StoredNameTakesTheLatestSpelling)
{
    ExprHarness h(test_dialects::PLAIN);
    h.constant_line("speed=1");
    h.constant_line("SPEED=2");
    EXPECT_EQ(expr_find_constant(h.state.constants, "Speed")->name, "SPEED");
}

// The reset puts in the 26 letters, so the loop starts at 26 and ends with exactly 5000 entries.
// From then on a new name returns 0 and is dropped, while an existing one can still be changed.
// New entries go to the end, which puts C26 at index 26.
TEST(ConstantTable, HoldsCapacityThenDropsNewNames)
{
    ConstantTable t;
    expr_constants_reset(t, 5000, 80);
    ASSERT_EQ(t.entries.size(), 26u);
    for (int i = 26; i < 5000; ++i)
        ASSERT_EQ(expr_set_constant(t, "C" + std::to_string(i), i), 1);
    EXPECT_EQ(expr_set_constant(t, "ONE_MORE", 1), 0);
    EXPECT_EQ(expr_find_constant(t, "ONE_MORE"), nullptr);
    EXPECT_EQ(expr_set_constant(t, "c4999", -1), 1);  // an existing name still changes
    EXPECT_EQ(expr_find_constant(t, "C4999")->value, -1);
    EXPECT_EQ(t.entries.size(), 5000u);
    EXPECT_EQ(t.entries[26].name, "C26");  // definition order kept
}

// The two names differ only in their 81st character, behind the limit of 80, so they share one
// entry and the second value replaces the first. An empty name is refused with 0.
TEST(ConstantTable, NamesCountUpToTheLimit)
{
    ConstantTable t;
    expr_constants_reset(t, 5000, 80);
    std::string long_a(80, 'N'), long_b = long_a;
    long_a += "A";
    long_b += "B";
    expr_set_constant(t, long_a, 1);
    expr_set_constant(t, long_b, 2);
    EXPECT_EQ(expr_find_constant(t, long_a)->value, 2);
    EXPECT_EQ(expr_find_constant(t, long_a)->name.size(), 80u);
    EXPECT_EQ(expr_set_constant(t, "", 1), 0);
}

// Defining a constant in a full table gives no message; the loss shows only when the name is used,
// as the single message at the end proves.
TEST(ConstantTable, UndefinedAfterFullTableIsReported)
{
    ExprHarness h(test_dialects::PLAIN);
    for (int i = 26; i < 5000; ++i)
        expr_set_constant(h.state.constants, "K" + std::to_string(i), i);
    h.constant_line("LATE = 5");
    EXPECT_FALSE(h.defined("LATE"));
    EXPECT_EQ(h.eval("LATE"), 0);
    EXPECT_EQ(h.messages, std::vector<std::string>{"Constant \"LATE\" not defined !"});
}

}  // namespace
