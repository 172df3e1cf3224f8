/*
 * Gives sample texts to the detector and compares the language id it returns, then checks how the
 * byte limit bounds what it reads. The SQL and XML matchers are checked against regular
 * expressions that serve as the reference: the fixture compiles both patterns, and the crafted and
 * random tests pass each text through one shared comparison. Those tests ask only whether a text
 * matches, not where.
 */
#include "core/TextEditor/CodeLanguageDetector.h"

#include "core/TextEditor/CodeRegex.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace vanto {
namespace {

// Counted in UTF-8 bytes, as the sample cases below show, so a text of 131072 ASCII letters fills
// it exactly.
constexpr qint64 sampleLimit = 131072;

TEST(CodeLanguageDetectorTest, DetectsTheExamples)
{
    // Near pairs fix the borders between rules: [server] gives toml, but a space in the name gives
    // ini and doubled brackets give json. Prose counts as SQL when it starts with select and has
    // the word from later on; the last case has no such word and stays plain text.
    const std::vector<std::pair<QString, QString>> cases{
        {"{\n  \"name\": 1\n}", "json"},
        {"[1, 2]", "json"},
        {"<!DOCTYPE html>", "html"},
        {"<note>hi</note>", "xml"},
        {"<?xml version=\"1.0\"?>", "xml"},
        {"#!/bin/bash\necho", "bash"},
        {"#!/bin/sh", "shell"},
        {"#!/usr/bin/env zsh", "zsh"},
        {"#!/usr/bin/env python3", "python"},
        {"def foo(x):", "python"},
        {"import SwiftUI", "swift"},
        {"interface Foo {", "typescript"},
        {"fn main() {", "rust"},
        {"package main", "go"},
        {"fun main() {", "kotlin"},
        {"using System;", "csharp"},
        {"public class Foo", "java"},
        {"#include <vector>", "cpp"},
        {"#include <stdio.h>", "c"},
        {"FROM ubuntu:22.04", "dockerfile"},
        {"Get-ChildItem", "powershell"},
        {"$primary: #333;", "scss"},
        {"body { color: red; }", "css"},
        {"[server]\nport = 8080", "toml"},
        {"[my server]\nport = 8080", "ini"},
        {"[[servers]]\nport = 8080", "json"},
        {"DATABASE_URL=postgres://x", "dotenv"},
        {"export FOO=bar", "dotenv"},
        {"name: value\nother: x", "yaml"},
        {"# Title", "markdown"},
        {"Hello world", "plain-text"},
        {"", "plain-text"},
        {"Select the best option\nand take it from here.", "sql"},
        {"SELECT id\nFROM users", "sql"},
        {"-- note\n/* a */ select 1 from t", "sql"},
        {"We need a set-up first.", "powershell"},
        {"select only, never the source", "plain-text"},
    };
    for (const auto &[text, language] : cases)
        EXPECT_EQ(CodeLanguageDetector::detect(text, sampleLimit), language) << text.toStdString();
}

TEST(CodeLanguageDetectorTest, ReadsOnlyTheSample)
{
    // A zero or negative limit leaves nothing to read, so even a heading that is markdown under
    // the full limit gives plain text.
    EXPECT_EQ(CodeLanguageDetector::detect("# Title", 0), "plain-text");
    EXPECT_EQ(CodeLanguageDetector::detect("# Title", -5), "plain-text");
    // The x's use up the whole limit, so the line break and the heading lie just past it; the
    // doubled limit below reaches them.
    const QString late = QString(sampleLimit, u'x') + "\n# Title";
    EXPECT_EQ(CodeLanguageDetector::detect(late, sampleLimit), "plain-text");
    EXPECT_EQ(CodeLanguageDetector::detect(late, 2 * sampleLimit), "markdown");
    // A sample that cannot be read in place: a lone surrogate, a character cut at the limit.
    EXPECT_EQ(CodeLanguageDetector::detect(QString(QChar(0xD800)) + "\n# Title", sampleLimit), "markdown");
    EXPECT_EQ(CodeLanguageDetector::detect(QString::fromUtf8("# Titlé"), 8), "markdown");

    // The a takes one byte and é two, so a limit of 2 cuts é in half and the broken part becomes a
    // single U+FFFD. With 3 bytes both characters fit.
    EXPECT_EQ(CodeLanguageDetector::sample(QString::fromUtf8("aé"), 2), QString::fromUtf8("a\uFFFD"));
    EXPECT_EQ(CodeLanguageDetector::sample(QString::fromUtf8("aé"), 3), QString::fromUtf8("aé"));
    // Three of the emoji's four bytes fit here, and they still give one replacement character, not
    // three.
    EXPECT_EQ(CodeLanguageDetector::sample(QString::fromUtf8("a😀"), 4), QString::fromUtf8("a\uFFFD"));
    EXPECT_EQ(CodeLanguageDetector::sample(QString::fromUtf8("a😀b"), 5), QString::fromUtf8("a😀"));
    // An unpaired surrogate is replaced even though the limit cuts nothing: the sample is 1 + 3 +
    // 1 = 5 bytes long.
    const QString lone = QString(u'a') + QChar(0xD800) + u'b';
    EXPECT_EQ(CodeLanguageDetector::sample(lone, 10), QString::fromUtf8("a\uFFFDb"));
}

TEST(CodeLanguageDetectorTest, LongQuotedKeyStillMakesJSON)
{
    // The text is 60007 bytes, well inside the limit, so the closing quote and the colon that make
    // the key recognisable are in the sample.
    const QString text = "{\"" + QString(60000, u'k') + "\": 1}";
    EXPECT_EQ(CodeLanguageDetector::detect(text, sampleLimit), "json");
}

// The linear matchers against the rules' patterns, on crafted and on random small texts.
class RulePatterns : public ::testing::Test {
protected:
    const QRegularExpression sql = CodeRegex::compile(
        QStringLiteral(R"((?is)^\s*(?:--[^\n]*\n|/\*.*?\*/\s*)*(?:select\b[\s\S]*?\bfrom\b|with\s+\w+\s+as\s*\(|)"
                       R"(insert\s+into\b|update\s+\S+\s+set\b|delete\s+from\b|create\s+(?:or\s+replace\s+)?)"
                       R"((?:table|view|index|procedure|function)\b|alter\s+table\b|drop\s+(?:table|view|index)\b))"),
        QRegularExpression::MultilineOption);
    // The closing tag must repeat the captured name, but backtracking may shorten that name to any
    // word boundary. So <a-b>x</a> matches with the name a, while <ab>x</a> does not, as there is
    // no boundary between a and b.
    const QRegularExpression xml = CodeRegex::compile(
        QStringLiteral(R"(^\s*(?:<\?xml\b|<([A-Za-z_][\w:.-]*)\b[^>]*>[\s\S]*</\1\s*>))"),
        QRegularExpression::MultilineOption);

    // Both rules run on every text, whichever one it was written for, so false matches across the
    // rules show up too.
    void expectSame(const QString &text)
    {
        EXPECT_EQ(CodeLanguageDetector::matchesSqlRule(text), sql.match(text).hasMatch()) << "sql: " << text.toStdString();
        EXPECT_EQ(CodeLanguageDetector::matchesXmlRule(text), xml.match(text).hasMatch()) << "xml: " << text.toStdString();
    }
};

TEST_F(RulePatterns, CraftedTexts)
{
    const QStringList texts{
        "select a from b", "x select a from b", "x\n  select a\nfrom b", "select from", "selectfrom x from",
        "fromage\nselect x", "select x fromage", "select x\nFROM y", "/* c */ select x from y",
        "/* a */ b */ select x from y", "/* a \n select x */ from y", "/*/ select x from y", "-- c\nselect x from y",
        "-- c select x from y", "/* a */ -- c\ndelete from t", "x /* a */ select 1 from t", "with t as (",
        "update users set", "update  set", "create or replace view v", "drop index i", "alter table t",
        "insert into", "\u2028select a from b", "a\r\n select b from c", "ſelect a from b",
        "<a>x</a>", "<a>x</b>", "<a-b>x</a-b>", "<a-b>x</a>", "<a->x</a>", "<a->x</a->", "<a.b c='1'>\n</a.b >",
        "<a>\n</a\n>", " <a/> </a>", "x <a></a>", "<a>x</a>\n<b>", "<?xml", "<?xmlx", "<a:b>y</a:b>",
        "<aé>x</aé>", "<_>x</_>", "<1>x</1>", "</a><a>", "<a\n", "<a>", "<ab>x</a>", "<a>x</ab>", "<a:>x</a:>",
    };
    for (const QString &text : texts)
        expectSame(text);
}

TEST_F(RulePatterns, RandomTexts)
{
    // One alphabet for each rule, so that both matches and near misses are common.
    const std::vector<QStringList> alphabets{
        {"select", "from", "FROM", " ", "\n", "\r\n", "/*", "*/", "--", "x", "delete ", "with t as (", "\t",
         QString::fromUtf8("ſelect"), QString(QChar(0x2028)), QString::fromUtf8("é"), "_"},
        {"<a", "<a-b", "</a", "</a-b", ">", "</b>", "<?xml", "-", ":", " ", "\n", "x", "a:b", "_", "\t",
         QString::fromUtf8("😀"), QString::fromUtf8("é"), QString(QChar(0x2028))},
    };
    // A fixed seed gives the same texts on each run, so a mismatch can be reproduced.
    QRandomGenerator random(2029);
    for (const QStringList &pieces : alphabets) {
        for (int round = 0; round < 3000; ++round) {
            QString text;
            // The bound is exclusive: a text has 0 to 11 pieces, and the empty text is among the
            // possible ones.
            for (int n = random.bounded(12); n > 0; --n)
                text += pieces.at(random.bounded(int(pieces.size())));
            expectSame(text);
            // The expectations do not end the test themselves, so this stops at the first
            // differing text instead of printing thousands.
            if (HasFailure())
                return;
        }
    }
}

} // namespace
} // namespace vanto
