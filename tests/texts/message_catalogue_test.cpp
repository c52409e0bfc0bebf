// Tests of the message catalogue: placeholders replaced by their arguments, items listed, lists
// joined, a message without its entry or with other arguments refused; and the sentences the core's
// findings become, singular and plural, written out by hand.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "message_catalogue.h"
#include "report_layout.h"

namespace {

TEST(Text, ReplacesEachPlaceholderAndListsTheItems) {
  EXPECT_EQ(Text(Say("option.supersample_even", {{"value", "\"4\""}})), "\"4\" ist gerade");
  EXPECT_EQ(Text(Say("start.reason.squared", {{"name", "p"}})),
            "p = 0 (das Modell hängt nur von p² ab und ändert sich dort nicht)");
  // The caller picks the singular or plural entry by its id (".one" or ".many"). The "names" value
  // goes unchanged into the --fix hint, so it must already be in the option's form: "p,rp" here,
  // while the item below shows the name as "Rp".
  CoreMessage two = Say("start.without_influence.many", {{"file", "a.csv"}, {"names", "p,rp"}});
  two.items = {Say("start.reason.squared", {{"name", "p"}}),
               Say("start.reason.no_point", {{"name", "Rp"}, {"value", "1e-12"}})};
  // Items that are whole reasons are joined with "; ", unlike the column numbers in the next test,
  // which get commas and "und".
  EXPECT_EQ(Text(two),
            "Datei \"a.csv\": ohne Einfluss auf das Modell beim Startwert: p = 0 (das Modell hängt nur von "
            "p² ab und ändert sich dort nicht); Rp = 1e-12 (das Modell ändert sich damit an keinem "
            "Messpunkt). Kein Fit könnte sie bewegen: einen anderen Startwert wählen oder festhalten (--fix "
            "p,rp, im Fenster ein \"!\" hinter dem Startwert).");
  CoreMessage one = Say("start.without_influence.one", {{"file", "a.csv"}, {"names", "v"}});
  one.items = {Say("start.reason.squared", {{"name", "v"}})};
  // Looks only for the singular pronoun: "ihn" here where the plural entry above says "sie".
  EXPECT_NE(Text(one).find(". Kein Fit könnte ihn bewegen: "), std::string::npos);
}

TEST(Text, ListsItemsAsGermanListsThem) {
  CoreMessage repeated = Say("fits.column_repeated", {{"name", "TIME"}});
  // Each item is a message of its own, so even a bare column number has to be wrapped in one.
  for (const char* k : {"1", "4", "9"}) repeated.items.push_back(Say("term.number", {{"value", k}}));
  EXPECT_EQ(Text(repeated), "LIGHTCURVE: Spalte TIME kommt mehrfach vor (Spalten 1, 4 und 9)");
  repeated.items.pop_back();
  EXPECT_EQ(Text(repeated), "LIGHTCURVE: Spalte TIME kommt mehrfach vor (Spalten 1 und 4)");
}

TEST(Text, RefusesAnUnknownIdAndOtherArguments) {
  EXPECT_THROW(Text(Say("no.such_message")), std::logic_error);
  EXPECT_THROW(Text(Say("option.supersample_even")), std::logic_error);
  // A surplus argument is refused just like a missing one, so a call and its catalogue text must
  // change together.
  EXPECT_THROW(Text(Say("option.supersample_even", {{"value", "4"}, {"extra", "x"}})), std::logic_error);
  // Both named arguments are present; an empty item list alone makes this entry throw instead of
  // leaving a gap in the sentence.
  EXPECT_THROW(Text(Say("start.without_influence.one", {{"file", "a"}, {"names", "v"}})), std::logic_error)
      << "items missing";
}

TEST(Text, EveryEntryHasAnIdOfItsOwn) {
  const std::vector<CatalogueEntry>& entries = CatalogueEntries();
  // Starting b at a + 1 compares each pair once and no entry with itself; STRNE compares the
  // characters, not the pointers.
  for (std::size_t a = 0; a < entries.size(); ++a)
    for (std::size_t b = a + 1; b < entries.size(); ++b) EXPECT_STRNE(entries[a].id, entries[b].id);
}

TEST(ListText, CommasAndUndAsGermanWritesThem) {
  EXPECT_EQ(ListText({}), "");
  EXPECT_EQ(ListText({"v"}), "v");
  EXPECT_EQ(ListText({"v", "p"}), "v und p");
  EXPECT_EQ(ListText({"v", "p", "Rp"}), "v, p und Rp");
  EXPECT_EQ(ListText({"t0", "v", "p", "Rp"}), "t0, v, p und Rp");
}

TEST(WeakDeterminationLine, SingularPluralAndThePairToHold) {
  // With only "named" filled in, the line gives the direct fit's error as its reason and suggests
  // no parameter to hold.
  WeakDetermination one;
  one.named = {kRp};
  EXPECT_EQ(WeakDeterminationLine(one),
            "Hinweis: die Streuung von Rp unterschätzt die Unsicherheit (Fehler des direkten Fits über 3 × "
            "Streuung).");
  WeakDetermination two;
  two.named = {kV, kRp};
  EXPECT_EQ(WeakDeterminationLine(two),
            "Hinweis: die Streuungen von v und Rp unterschätzen die Unsicherheit (Fehler des direkten Fits "
            "über 3 × Streuung).");
  WeakDetermination pair;
  // All three names open the sentence, but only first and second are reported as correlated, and
  // this replaces the direct fit's reason. The correlation keeps its sign and is written with four
  // decimals: -0.99512 becomes -0.9951.
  pair.named = {kV, kP, kRp};
  pair.first = kV;
  pair.second = kP;
  pair.hold = kP;
  pair.correlation = -0.99512L;
  EXPECT_EQ(WeakDeterminationLine(pair),
            "Hinweis: die Streuungen von v, p und Rp unterschätzen die Unsicherheit; v und p korrelieren zu "
            "-0.9951: p festhalten.");
}

}  // namespace
