// The main window: the questionnaire pane on the left, the companion web pane on the right.
#pragma once

#include "platform/Forms.h"
#include "platform/web/WebBrowser.h"
#include "valuation/AnswerSheet.h"

#include <array>

class TForm1 : public TForm {
public:
    TForm1();

    // Panes and menu.
    TScrollBox* ScrollBox1;
    TWebBrowser* WebBrowser1;
    TMainMenu* MainMenu1;
    TMenuItem *N1, *N2, *N3, *N4;

    // The seven number fields, the button and the end mark; the prompts, panels and options
    // are found by their catalogue names (FindComponent).
    TEdit *Edit1, *Edit4, *Edit5, *Edit61, *Edit62, *Edit7, *Edit8;
    TButton* Button1;
    TLabel* LabelEnd;

    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Rb2NClick(TObject* Sender);
    void Rb10NClick(TObject* Sender);
    void N2Click(TObject* Sender);
    void N4Click(TObject* Sender);
};

extern TForm1* Form1;

namespace vexilda {

// The answers as the live controls of a form hold them.
class LiveAnswerSheet : public AnswerSheet {
public:
    explicit LiveAnswerSheet(const TForm& form) : form_(form) {}
    std::string FieldText(std::string_view field) const override;
    bool IsChecked(std::string_view option) const override;

private:
    const TForm& form_;
};

} // namespace vexilda
