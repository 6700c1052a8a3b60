/*
 * Checks the text rules behind the form: what a picked or typed entry stands for, how a scan
 * result is shown, and which titles and log choices follow from plain values. Each call is text or
 * a number in and a value out, so the cases need no window and no order.
 */
#include "zoltterminal/core/form_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(FormRules, PortEntryGivesItsComName)
{
    // The name is what stands between the parentheses; without any, the whole text is the name.
    EXPECT_EQ(form_port_entry_text(u"FT232R USB UART (COM3)"), u"COM3");
    EXPECT_EQ(form_port_entry_text(u"QV 5512-xUSB (COM12)"), u"COM12");
    EXPECT_EQ(form_port_entry_text(u"COM7"), u"COM7");  // typed: stays
}

TEST(FormRules, ScanEntryIsShownFromTheSeriesWord)
{
    // The four characters before the series word, here " QV ", are dropped, which joins "Zolt" to
    // the colon.
    EXPECT_EQ(form_rs485_shown(u"12: QV Zolt 450 V1.2"), u"12:Zolt 450 V1.2");
    EXPECT_EQ(form_rs485_shown(u"Zolt 450"), u"Zolt 450");  // nothing precedes it
    EXPECT_EQ(form_rs485_shown(u"1 Zolt"), u"1 Zolt");      // fewer than four precede it
    EXPECT_EQ(form_rs485_shown(u"007"), u"007");
}

TEST(FormRules, Rs485EntryGivesTheDigitsBeforeItsColon)
{
    struct Case {
        std::u16string item;
        std::u16string digits;
        bool ok;
        int address;
    };
    // Digits are collected up to the colon and other characters skipped, so "a1b2" gives 12 while
    // the 45 after a colon does not count. An address keeps 8 bits: 300 - 256 = 44. When the
    // number does not fit, the digits are still given but ok is false.
    const Case cases[] = {
        {u"007", u"007", true, 7},
        {u"12: QV Zolt 450 #3", u"12", true, 12},
        {u"300", u"300", true, 44},  // low 8 bits
        {u"a1b2", u"12", true, 12},
        {u"no digits: 45", u"", false, 0},
        {u"99999999999", u"99999999999", false, 0},  // beyond an int
    };
    for (const Case& c : cases) {
        const Rs485Pick p = form_rs485_pick(c.item);
        EXPECT_EQ(p.digits, c.digits);
        EXPECT_EQ(p.ok, c.ok);
        // Without ok only the digits and the flag are checked, not the address.
        if (c.ok) {
            EXPECT_EQ(p.address, c.address);
        }
    }
}

TEST(FormRules, SaveChoiceAndTitles)
{
    EXPECT_EQ(form_log_choice(1), LogChoice::RECEIVED);
    EXPECT_EQ(form_log_choice(2), LogChoice::SENT);
    EXPECT_EQ(form_log_choice(3), LogChoice::BOTH);
    EXPECT_EQ(form_log_choice(0), LogChoice::RECEIVED);  // no filter recognised
    EXPECT_EQ(form_title_connected(3, "115200"), "Zolt Terminal - COM3: 115200 baud");
    EXPECT_EQ(form_title_handed_over(true), "Zolt Terminal - closed for compiler");
    EXPECT_EQ(form_title_handed_over(false), "Zolt Terminal - closed for hardcopy tool");
}

}  // namespace
