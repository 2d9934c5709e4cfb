// The client's payer and upgrade rules against tools/compound_reference.py,
// a second reading of the same rules: purses at the edges of 32 bits and
// many layouts of the eight window places.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/logic/item/compound_fixture.h"
#include "tests/support/test_support.h"

namespace {

using cmptest::CompoundWorld;
using listtest::kPotion;
using listtest::kRobe;

// Splits the tool's output at newlines; getline drops the final newline, so N answer lines give N
// elements, and empty output gives an empty vector.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Asks the reference every question (one per line); its answers in order.
std::vector<std::string> Ask(const std::vector<std::string>& questions)
{
    std::string input;
    for (const std::string& q : questions)
        input += q + "\n";
    // Each question goes to the Python reference on its own line of standard input, and the
    // reference is expected to print one answer line per question, in the same order.
    const zktest::CommandResult r = zktest::RunTool("compound_reference.py", {}, input);
    // EXPECT rather than ASSERT because this helper returns a value; a failed run still returns
    // its lines, and the callers' size check then stops the comparison.
    EXPECT_EQ(r.exitCode, 0);
    return Lines(r.out);
}

TEST(CompoundReference, PayersAndPursesAgree)
{
    std::vector<std::string> questions;
    std::vector<std::string> ours;
    // Five cost rules times two bound flags give 10 payer questions; the bound flag goes to the
    // reference as 0 or 1 and to the client as a bool.
    for (int32_t rule : {-1, 0, 1, 2, 3})
        for (int bound : {0, 1}) {
            questions.push_back("payer " + std::to_string(rule) + " " + std::to_string(bound));
            ours.push_back(std::to_string(SCompoundPayerOf(rule, bound != 0)));
        }
    const int32_t purses[] = {INT32_MIN, -1, 0, 99, 100, INT32_MAX};
    // 3 payers × 4 costs × 3 times × 6 money × 6 bound money give 1296 covers questions, which
    // land after the 10 payer questions.
    for (int32_t payer : {0, 1, 2})
        for (int32_t cost : {0, 1, 100, INT32_MAX})
            for (int32_t times : {1, 2, INT32_MAX})
                for (int32_t money : purses)
                    for (int32_t bind : purses) {
                        std::ostringstream q;
                        q << "covers " << payer << " " << cost << " " << times << " " << money << " " << bind;
                        questions.push_back(q.str());
                        ours.push_back(SCompoundPayerCovers(payer, cost, times, money, bind) ? "1" : "0");
                    }
    const std::vector<std::string> theirs = Ask(questions);
    // The sizes must agree before the loop indexes theirs, or a short answer would read past its
    // end.
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], theirs[i]) << questions[i];
}

TEST_F(CompoundWorld, UpgradeLayoutsAgreeWithTheReference)
{
    struct Held {
        uint32_t id;
        SItemKind kind;
        int32_t count;
        int32_t grade;   // the template's quality (0 for the others)
    };
    // Each held item lies in item-box place i, its index in this array. 31, 32 and 34 are grade-1
    // stones of different counts and 33 is the single grade-2 stone.
    const Held held[] = {
        {21, kRobe, 1, 0},           {22, cmptest::kHat, 1, 0},     {31, cmptest::kStone1, 10, 1},
        {32, cmptest::kStone1, 7, 1}, {33, cmptest::kStone2, 10, 2}, {34, cmptest::kStone1, 20, 1},
        {11, kPotion, 2, 0},
    };
    for (size_t i = 0; i < std::size(held); ++i)
        ASSERT_TRUE(Give(held[i].kind, held[i].count, held[i].id, kPosItemBox, static_cast<int32_t>(i)));

    // Layouts drawn by a fixed linear congruential sequence: an empty
    // place or any held item (the same item may lie twice).
    uint32_t state = 12345;
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is fixed and repeats on every run.
    // The high bits are used because the low bits of this generator cycle quickly.
    auto next = [&state](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    std::vector<std::string> questions;
    std::vector<std::string> ours;
    for (int round = 0; round < 400; ++round) {
        // The cap cycles 50, 15, 0 over the rounds, so both a cap above a stack's count and a zero
        // cap are reached.
        const int32_t cap = round % 3 == 0 ? 50 : round % 3 == 1 ? 15 : 0;
        uint32_t eight[8] = {};
        std::string q = "upgrade " + std::to_string(cap);
        for (uint32_t& id : eight) {
            // Picks 0 to 6 choose a held item and 7 to 9 an empty place, so about 3 in 10 places
            // are empty; an empty place keeps id 0 in eight.
            const uint32_t pick = next(std::size(held) + 3);
            if (pick >= std::size(held)) {
                q += " -";
                continue;
            }
            const Held& h = held[pick];
            id = h.id;
            // The reference cannot see the item list, so every laid item carries its id, kind,
            // grade and count as colon-separated fields.
            q += " " + std::to_string(h.id) + ":" + std::to_string(h.kind.general) + ":" +
                 std::to_string(h.kind.particular) + ":" + std::to_string(h.grade) + ":" + std::to_string(h.count);
        }
        SCompoundUpgrade up;
        const int32_t code = SCompoundDetectUpgrade(List(), eight, cap, &up);
        questions.push_back(q);
        // The equipment and stone count are read only for code 0; on a refusal both are written as
        // 0, so only the refusal code is compared.
        ours.push_back(std::to_string(code) + " " + std::to_string(code == 0 ? up.equipId : 0) + " " +
                       std::to_string(code == 0 ? up.stoneCount : 0));
    }
    const std::vector<std::string> theirs = Ask(questions);
    ASSERT_EQ(theirs.size(), ours.size());
    int upgrades = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i], theirs[i]) << questions[i];
        // An answer that starts with "0 " is a successful upgrade, since the code comes first and
        // is followed by a space.
        upgrades += ours[i].rfind("0 ", 0) == 0 ? 1 : 0;
    }
    // The layouts reach the upgrade itself, not only the refusals.
    EXPECT_GT(upgrades, 10);
}

} // namespace
