/*
 * Connects the main window's controls to the valuation and the web pane. The constructor builds
 * the form from Form1Layout, binds handler names to methods and looks up the controls it keeps as
 * members. A click on the button then reads the live controls through LiveAnswerSheet, computes
 * ValueTotal, and shows the composed verdict.
 */
#include "window/Unit1.h"

#include "companion/CompanionNavigate.h"
#include "valuation/QuestionCatalogue.h"
#include "valuation/Valuation.h"
#include "valuation/Verdict.h"
#include "window/Dialogs.h"
#include "window/Layout.h"
#include "window/Names.h"

#include <stdexcept>

// Set when Startup creates the main form and null again after the message loop, so code outside
// the form checks it first.
TForm1* Form1 = nullptr;

using namespace vexilda;

namespace {

// Throws on a missing name, so a mismatch between layout and code shows up here and not later as a
// null pointer.
template <class T> T* Need(const TForm& form, std::string_view name)
{
    T* control = form.Find<T>(name);
    if (!control)
        throw std::logic_error("The layout has no control " + std::string(name));
    return control;
}

} // namespace

TForm1::TForm1()
    : TForm(Form1Layout(), {
                               {names::FormCreate, [this](TObject* s) { FormCreate(s); }},
                               {names::Button1Click, [this](TObject* s) { Button1Click(s); }},
                               {names::Rb2NClick, [this](TObject* s) { Rb2NClick(s); }},
                               {names::Rb10NClick, [this](TObject* s) { Rb10NClick(s); }},
                               {names::N2Click, [this](TObject* s) { N2Click(s); }},
                               {names::N4Click, [this](TObject* s) { N4Click(s); }},
                           })
{
    ScrollBox1 = Need<TScrollBox>(*this, names::ScrollBox1);
    WebBrowser1 = Need<TWebBrowser>(*this, names::WebBrowser1);
    MainMenu1 = Need<TMainMenu>(*this, names::MainMenu1);
    N1 = Need<TMenuItem>(*this, names::N1);
    N2 = Need<TMenuItem>(*this, names::N2);
    N3 = Need<TMenuItem>(*this, names::N3);
    N4 = Need<TMenuItem>(*this, names::N4);
    // The number fields, in the catalogue's order.
    TEdit** const fields[] = {&Edit1, &Edit4, &Edit5, &Edit61, &Edit62, &Edit7, &Edit8};
    static_assert(std::size(fields) == QuestionCatalogue::kFieldCount);
    for (std::size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = Need<TEdit>(*this, QuestionCatalogue::Fields()[i]->Name);
    Button1 = Need<TButton>(*this, names::Button1);
    LabelEnd = Need<TLabel>(*this, names::LabelEnd);
    ScrollBox1->SetDesignedOffset(509);
}

void TForm1::FormCreate(TObject*)
{
    SetCaption(Application->Title);
    for (const NumberField* field : QuestionCatalogue::Fields()) {
        const HWND handle = Need<TEdit>(*this, field->Name)->Handle();
        // Adds the digits-only style to the bits already set. On Windows it filters typing but not
        // pasting, so TextToInteger still has to check the text.
        SetWindowLongA(handle, GWL_STYLE, GetWindowLongA(handle, GWL_STYLE) | ES_NUMBER);
    }
    NavigateCompanion(*WebBrowser1, CompanionPageKind::Start);
}

void TForm1::Button1Click(TObject*)
{
    // If a field does not convert, the exception leaves the handler here: no page changes and no
    // verdict appears.
    ComputeValue(LiveAnswerSheet(*this));
    const Verdict verdict = ComposeVerdict(ValueTotal);
    // Goes before the message box, which blocks until it is dismissed. A total of -100 changes the
    // page, 0 does not.
    if (verdict.IsLow)
        NavigateCompanion(*WebBrowser1, CompanionPageKind::LowValue);
    ShowInformation(verdict.MessageText);
}

void TForm1::Rb2NClick(TObject*) { NavigateCompanion(*WebBrowser1, CompanionPageKind::AnswerY); }
void TForm1::Rb10NClick(TObject*) { NavigateCompanion(*WebBrowser1, CompanionPageKind::AnswerX); }

void TForm1::N2Click(TObject*) { Close(); }

void TForm1::N4Click(TObject*) { ShowInformation(Application->Title + std::string(VersionText)); }

namespace vexilda {

// Returns the text untrimmed; the step's Skip rule decides what counts as empty.
std::string LiveAnswerSheet::FieldText(std::string_view field) const
{
    return Need<TEdit>(form_, field)->Text();
}

// An unknown name throws std::logic_error instead of counting as unchecked.
bool LiveAnswerSheet::IsChecked(std::string_view option) const
{
    return Need<TRadioButton>(form_, option)->Checked();
}

} // namespace vexilda
