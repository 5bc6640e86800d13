// The focus reader's words in both languages: one row per word, English then French.
#include "platform/speech/reader_words.h"
#include <atomic>
#include <string>

namespace {

// One row ties a word to its English and French text.
struct WordRow {
    ReaderWord word;
    const WCHAR* english;
    const WCHAR* french;
};

// ReaderText finds a row by its word, not by its place, so the rows may be in any order.
const WordRow kWords[] = {
    {ReaderWord::Dialog, TEXT("dialog"), TEXT("boîte de dialogue")},
    {ReaderWord::Window, TEXT("window"), TEXT("fenêtre")},
    {ReaderWord::Edit, TEXT("edit"), TEXT("édition")},
    {ReaderWord::List, TEXT("list"), TEXT("liste")},
    {ReaderWord::ComboBox, TEXT("combo box"), TEXT("liste déroulante")},
    {ReaderWord::CheckBox, TEXT("check box"), TEXT("case à cocher")},
    {ReaderWord::RadioButton, TEXT("radio button"), TEXT("bouton radio")},
    {ReaderWord::Button, TEXT("button"), TEXT("bouton")},
    {ReaderWord::Tab, TEXT("tab"), TEXT("onglet")},
    {ReaderWord::Slider, TEXT("slider"), TEXT("curseur")},
    {ReaderWord::HotKey, TEXT("hot key"), TEXT("raccourci clavier")},
    {ReaderWord::DateTime, TEXT("date and time"), TEXT("date et heure")},
    {ReaderWord::SpinButton, TEXT("spin button"), TEXT("bouton fléché")},
    {ReaderWord::ProgressBar, TEXT("progress bar"), TEXT("barre de progression")},
    {ReaderWord::Text, TEXT("text"), TEXT("texte")},
    {ReaderWord::Grouping, TEXT("grouping"), TEXT("groupe")},
    {ReaderWord::TreeView, TEXT("tree view"), TEXT("arborescence")},
    {ReaderWord::Checked, TEXT("checked"), TEXT("coché")},
    {ReaderWord::NotChecked, TEXT("not checked"), TEXT("non coché")},
    {ReaderWord::HalfChecked, TEXT("half checked"), TEXT("partiellement coché")},
    {ReaderWord::Unavailable, TEXT("unavailable"), TEXT("indisponible")},
    {ReaderWord::ReadOnly, TEXT("read only"), TEXT("lecture seule")},
    {ReaderWord::MultiLine, TEXT("multi line"), TEXT("multiligne")},
    {ReaderWord::Protected, TEXT("protected"), TEXT("protégé")},
    {ReaderWord::Selected, TEXT("selected"), TEXT("sélectionné")},
    {ReaderWord::NotSelected, TEXT("not selected"), TEXT("non sélectionné")},
    {ReaderWord::Submenu, TEXT("submenu"), TEXT("sous-menu")},
    {ReaderWord::MenuBar, TEXT("menu bar"), TEXT("barre de menus")},
    {ReaderWord::Menu, TEXT("menu"), TEXT("menu")},
    {ReaderWord::SystemMenu, TEXT("System menu"), TEXT("Menu système")},
    {ReaderWord::LeavingMenu, TEXT("leaving menu"), TEXT("sortie du menu")},
    {ReaderWord::Blank, TEXT("blank"), TEXT("vide")},
    {ReaderWord::Space, TEXT("space"), TEXT("espace")},
    {ReaderWord::None, TEXT("none"), TEXT("aucun")},
    {ReaderWord::Expanded, TEXT("expanded"), TEXT("développé")},
    {ReaderWord::Collapsed, TEXT("collapsed"), TEXT("réduit")},
    {ReaderWord::Year, TEXT("year"), TEXT("année")},
    {ReaderWord::Month, TEXT("month"), TEXT("mois")},
    {ReaderWord::Day, TEXT("day"), TEXT("jour")},
    {ReaderWord::Weekday, TEXT("day of the week"), TEXT("jour de la semaine")},
    {ReaderWord::Hour, TEXT("hour"), TEXT("heure")},
    {ReaderWord::Minute, TEXT("minute"), TEXT("minute")},
    {ReaderWord::Second, TEXT("second"), TEXT("seconde")},
    {ReaderWord::AmPm, TEXT("AM/PM"), TEXT("AM/PM")},
};
// Adding an enum value without a row, or a row without a value, changes the count and stops the
// build; Count must stay the enum's last value.
static_assert(sizeof kWords / sizeof kWords[0] == static_cast<size_t>(ReaderWord::Count), "one row per word");

// Starts false, so words are English until SetReaderFrench is called; being atomic, it can be
// stored on one thread and read on another without a data race.
std::atomic<bool> g_french{false};

}  // namespace

// A linear scan over the rows that reads the language on every call, so a switch applies from the
// next word on; a value with no row, such as Count, gives an empty text.
const WCHAR* ReaderText(ReaderWord word)
{
    for (const WordRow& row : kWords)
        if (row.word == word) return g_french.load() ? row.french : row.english;
    return TEXT("");
}

// std::to_string gives plain ASCII digits, with a leading '-' for negatives and no group
// separators: 12345 reads "12345".
WString ReaderNumber(int number) { return Utf16Of(std::to_string(number)); }

WString ReaderPosition(int position, int count)
{
    // ReaderPosition(3, 5) gives "3 of 5" in English and "3 sur 5" in French.
    return ReaderNumber(position) + (g_french.load() ? TEXT(" sur ") : TEXT(" of ")) + ReaderNumber(count);
}

WString ReaderItemCount(int count)
{
    // Only a count of exactly 1 takes the singular; 0 reads "0 items" or "0 éléments", and 2 reads
    // "2 items".
    if (count == 1) return g_french.load() ? WString(TEXT("1 élément")) : WString(TEXT("1 item"));
    return ReaderNumber(count) + (g_french.load() ? TEXT(" éléments") : TEXT(" items"));
}

// ReaderLevel(2) gives "level 2", or "niveau 2" in French.
WString ReaderLevel(int level) { return (g_french.load() ? TEXT("niveau ") : TEXT("level ")) + ReaderNumber(level); }

// A plain store with no other effect: text already built stays in the old language, and each later
// call to the functions above uses the new one.
void SetReaderFrench(bool french) { g_french = french; }
