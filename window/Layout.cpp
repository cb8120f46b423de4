/*
 * Builds the main window's form record once and hands out a reference to it. BuildControls joins
 * two tables by question number: the catalogue supplies names, texts and answer kinds, kPlacements
 * supplies positions and tab orders. The helpers InPane, Label and Field shape the records of the
 * questionnaire pane, and Form1Layout wraps the finished list with the menu, the icon and the
 * window settings. Handlers appear here only as names, which TForm1's constructor binds to its
 * methods.
 */
#include "window/Layout.h"

#include "companion/CompanionBindings.h"
#include "platform/web/WebBrowser.h"
#include "valuation/QuestionCatalogue.h"
#include "window/Names.h"

#include <array>

#include "window/icons/vexilda_16_16.xpm"
#include "window/icons/vexilda_16_256.xpm"
#include "window/icons/vexilda_32_16.xpm"
#include "window/icons/vexilda_32_256.xpm"
#include <vector>

namespace vexilda {
namespace {

// An option fits its panel with 4 to spare: 6 + 17 = 23 of 27.
constexpr int kLabelHeight = 13, kFieldHeight = 19, kPanelHeight = 27, kOptionHeight = 17,
              kOptionTop = 6;
constexpr int kSizedToText = 0; // a label's width: sized to its text

// Where a control stands in the pane, in content coordinates.
struct Spot {
    int Left, Top, Width;
};
// Where an option stands in its panel; every option is at y 6.
struct OptionSpot {
    int Left, Width;
};

// One question's controls: its prompt label, its field or panel with the panel's two options.
struct QuestionPlacement {
    // The key into the catalogue. A row's place in the table decides only the order of the
    // records, not which question it belongs to.
    int Question;
    Spot Prompt;
    // No height is stored: BuildControls gives a field 19 and a panel 27.
    Spot Answer;
    // Counts across the whole pane. The rows, kEdit62Tab and the button's 5 together use 0 to 36
    // once each, so a control put in between means renumbering the later ones. Question 8 holds 28
    // and so comes between questions 27 and 28.
    int TabOrder;
    // Measured from the panel's corner: question 2's second option, at 46 in a panel at 113,
    // starts at 159 in the pane.
    OptionSpot Options[2] = {}; // panels only
};

// Question 6's second row.
constexpr Spot kLabel8{.Left = 283, .Top = 156, .Width = 108};
// Kept out of kPlacements, whose rows have room for one prompt and one answer. The label before it
// ends at 283 + 108 = 391, one short of this field.
constexpr Spot kEdit62{.Left = 392, .Top = 153, .Width = 38};
// Follows question 6's first field, which has 6.
constexpr int kEdit62Tab = 7;

// Marks the prompts in the table that take their width from their text.
constexpr int T = kSizedToText;
// clang-format off
constexpr std::array<QuestionPlacement, 35> kPlacements{{
    {.Question = 1, .Prompt = {20, 16, T}, .Answer = {176, 13, 57}, .TabOrder = 0},
    {.Question = 2, .Prompt = {20, 43, 101}, .Answer = {113, 36, 113}, .TabOrder = 1, .Options = {{0, 43}, {46, 52}}},
    {.Question = 3, .Prompt = {20, 72, 101}, .Answer = {112, 65, 113}, .TabOrder = 2, .Options = {{1, 43}, {47, 52}}},
    {.Question = 4, .Prompt = {20, 99, 213}, .Answer = {208, 96, 57}, .TabOrder = 3},
    {.Question = 5, .Prompt = {20, 127, 253}, .Answer = {277, 124, 57}, .TabOrder = 4},
    {.Question = 6, .Prompt = {20, 156, 221}, .Answer = {243, 153, 38}, .TabOrder = 6},
    {.Question = 7, .Prompt = {20, 183, 99}, .Answer = {125, 181, 38}, .TabOrder = 8},
    {.Question = 8, .Prompt = {20, 214, 73}, .Answer = {92, 207, 144}, .TabOrder = 28, .Options = {{8, 43}, {67, 52}}},
    {.Question = 9, .Prompt = {20, 245, T}, .Answer = {135, 243, 38}, .TabOrder = 9},
    {.Question = 10, .Prompt = {20, 282, 109}, .Answer = {123, 274, 113}, .TabOrder = 10, .Options = {{8, 43}, {54, 52}}},
    {.Question = 11, .Prompt = {20, 315, T}, .Answer = {61, 308, 173}, .TabOrder = 11, .Options = {{8, 43}, {58, 103}}},
    {.Question = 12, .Prompt = {20, 346, 38}, .Answer = {61, 339, 173}, .TabOrder = 12, .Options = {{8, 55}, {67, 94}}},
    {.Question = 13, .Prompt = {20, 377, 109}, .Answer = {125, 370, 113}, .TabOrder = 13, .Options = {{8, 43}, {54, 52}}},
    {.Question = 14, .Prompt = {20, 410, 198}, .Answer = {220, 403, 113}, .TabOrder = 14, .Options = {{8, 43}, {54, 52}}},
    {.Question = 15, .Prompt = {20, 440, 216}, .Answer = {239, 434, 113}, .TabOrder = 15, .Options = {{8, 43}, {54, 52}}},
    {.Question = 16, .Prompt = {20, 470, 269}, .Answer = {286, 464, 113}, .TabOrder = 16, .Options = {{8, 43}, {54, 52}}},
    {.Question = 17, .Prompt = {20, 500, 189}, .Answer = {221, 493, 113}, .TabOrder = 17, .Options = {{8, 43}, {54, 52}}},
    {.Question = 18, .Prompt = {20, 531, 245}, .Answer = {268, 524, 113}, .TabOrder = 18, .Options = {{8, 43}, {54, 52}}},
    {.Question = 19, .Prompt = {20, 561, 185}, .Answer = {202, 554, 113}, .TabOrder = 19, .Options = {{8, 43}, {54, 52}}},
    {.Question = 20, .Prompt = {20, 587, 221}, .Answer = {249, 580, 113}, .TabOrder = 20, .Options = {{8, 43}, {54, 52}}},
    {.Question = 21, .Prompt = {20, 616, 173}, .Answer = {191, 608, 113}, .TabOrder = 21, .Options = {{8, 43}, {54, 52}}},
    {.Question = 22, .Prompt = {20, 644, 140}, .Answer = {166, 637, 113}, .TabOrder = 22, .Options = {{8, 43}, {54, 52}}},
    {.Question = 23, .Prompt = {19, 675, 259}, .Answer = {284, 669, 113}, .TabOrder = 23, .Options = {{8, 43}, {54, 52}}},
    {.Question = 24, .Prompt = {20, 710, 157}, .Answer = {178, 703, 113}, .TabOrder = 24, .Options = {{8, 43}, {54, 52}}},
    {.Question = 25, .Prompt = {20, 749, 179}, .Answer = {196, 741, 113}, .TabOrder = 25, .Options = {{8, 43}, {54, 52}}},
    {.Question = 26, .Prompt = {20, 779, 114}, .Answer = {138, 773, 113}, .TabOrder = 26, .Options = {{8, 43}, {54, 52}}},
    {.Question = 27, .Prompt = {20, 809, 128}, .Answer = {151, 803, 113}, .TabOrder = 27, .Options = {{8, 43}, {54, 52}}},
    {.Question = 28, .Prompt = {20, 837, 133}, .Answer = {152, 831, 113}, .TabOrder = 29, .Options = {{8, 43}, {54, 52}}},
    {.Question = 29, .Prompt = {20, 868, 133}, .Answer = {158, 862, 195}, .TabOrder = 30, .Options = {{8, 81}, {97, 80}}},
    {.Question = 30, .Prompt = {20, 901, T}, .Answer = {118, 896, 153}, .TabOrder = 31, .Options = {{8, 54}, {71, 59}}},
    {.Question = 31, .Prompt = {20, 935, T}, .Answer = {160, 929, 113}, .TabOrder = 32, .Options = {{8, 43}, {54, 52}}},
    {.Question = 32, .Prompt = {20, 965, 157}, .Answer = {168, 958, 113}, .TabOrder = 33, .Options = {{8, 43}, {54, 52}}},
    {.Question = 33, .Prompt = {20, 995, 133}, .Answer = {146, 989, 113}, .TabOrder = 34, .Options = {{8, 43}, {54, 52}}},
    {.Question = 34, .Prompt = {20, 1025, 261}, .Answer = {290, 1019, 113}, .TabOrder = 35, .Options = {{8, 43}, {54, 52}}},
    {.Question = 35, .Prompt = {20, 1053, 157}, .Answer = {168, 1047, 113}, .TabOrder = 36, .Options = {{8, 43}, {54, 52}}},
}};
// clang-format on

// The web pane's stored state: a 32-bit 76, the extent 8758 x 15399 hundredths of a
// millimetre (331 x 582 pixels), then settings that name no page.
constexpr std::array<std::uint8_t, 156> kWebBrowserControlData = [] {
    // Value-initialised, so bytes 12 to 155 stay zero once the three head values are in.
    std::array<std::uint8_t, 156> data{};
    // The extents follow from 96 pixels per inch: 331 * 2540 / 96 = 8757.7, rounded to 8758, and
    // 582 * 2540 / 96 = 15398.75, rounded to 15399. A new pane size needs both worked out again.
    const std::uint32_t head[3] = {76, 8758, 15399};
    // Stores each value low byte first, whatever the machine's own byte order: 8758 is 0x2236, so
    // bytes 4 to 7 become 36 22 00 00. Shifts are also allowed in a constant expression, where
    // reinterpreting the array's memory is not.
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            data[static_cast<std::size_t>(i * 4 + b)] =
                static_cast<std::uint8_t>(head[i] >> (8 * b));
    return data;
}();

// MAINICON: 16 x 16 and 32 x 32, each in 16 and in 256 colours.
constexpr std::array<const char* const*, 4> kMainIcon{vexilda_16_16, vexilda_16_256, vexilda_32_16,
                                                      vexilda_32_256};

// An item with a Parent belongs to that item's submenu. The two top items carry no handler; the
// names on the others must be among those TForm1's constructor registers.
constexpr std::array<TMenuItemRecord, 4> kMenu{{
    {.Name = names::N1, .Caption = "文件"},
    {.Name = names::N2, .Parent = names::N1, .Caption = "退出", .OnClick = names::N2Click},
    {.Name = names::N3, .Caption = "帮助"},
    {.Name = names::N4, .Parent = names::N3, .Caption = "关于", .OnClick = names::N4Click},
}};

// A control of the pane at its spot, `height` high.
TControlRecord InPane(std::string_view name, TControlClass kind, Spot at, int height, int tab = -1)
{
    // Only labels keep the default tab of -1; fields, panels and the button each pass their place
    // in the order.
    return {.Name = name,
            .Class = kind,
            .Parent = names::ScrollBox1,
            .Left = at.Left,
            .Top = at.Top,
            .Width = at.Width,
            .Height = height,
            .TabOrder = tab};
}

// A prompt label; `names` is the control it names for assistive technology.
TControlRecord Label(std::string_view name, std::string_view caption, Spot at,
                     std::string_view names = {})
{
    TControlRecord r = InPane(name, &TLabel::Create, at, kLabelHeight);
    r.Caption = caption;
    // A stored width of 0 turns AutoSize on; any other width is kept as given.
    r.AutoSize = at.Width == kSizedToText;
    r.FocusControl = names;
    return r;
}

// The text the edit starts with travels in Caption, and the length limit comes from the catalogue
// too.
TControlRecord Field(const NumberField& field, Spot at, int tab)
{
    TControlRecord r = InPane(field.Name, &TEdit::Create, at, kFieldHeight, tab);
    r.Caption = field.InitialText;
    r.MaxLength = field.MaxLength;
    return r;
}

// Lists the scroll box, then for each question the prompt, the answer control and a panel's
// options, and last the button, the end mark and the web pane. A parent's record comes before
// those of its children throughout.
std::vector<TControlRecord> BuildControls()
{
    std::vector<TControlRecord> controls;
    // The last panel ends at 1047 + 27 = 1074, well below this height of 582, so the later
    // questions are reached by scrolling.
    controls.push_back({.Name = names::ScrollBox1,
                        .Class = &TScrollBox::Create,
                        .Width = 465,
                        .Height = 582,
                        .TabOrder = 0,
                        .Align = alLeft});

    for (const QuestionPlacement& p : kPlacements) {
        const Question& q = QuestionCatalogue::ByNumber(p.Question);
        // For a choice the prompt names the whole panel, not one of its options; for two fields it
        // names the first.
        const std::string_view answer =
            q.Kind == AnswerKind::NumberField ? q.Fields[0].Name : q.Pair.Panel;
        controls.push_back(Label(q.Prompt.Name, q.Prompt.Text, p.Prompt, answer));
        if (q.Kind == AnswerKind::NumberField) {
            controls.push_back(Field(q.Fields[0], p.Answer, p.TabOrder));
            // The spots used here are constants made for question 6; a second question with two
            // fields would land on the same place and tab order.
            if (q.FieldCount == 2) {
                controls.push_back(
                    Label(q.SecondPrompt.Name, q.SecondPrompt.Text, kLabel8, q.Fields[1].Name));
                // Named by its own prompt, which does not say the question: it is described.
                TControlRecord second = Field(q.Fields[1], kEdit62, kEdit62Tab);
                second.Description = q.Prompt.Text;
                controls.push_back(second);
            }
            continue;
        }
        controls.push_back(
            InPane(q.Pair.Panel, &TPanel::Create, p.Answer, kPanelHeight, p.TabOrder));
        // Tab order starts again at 0 inside each panel, apart from the pane's own numbering.
        for (int i = 0; i < 2; ++i) {
            const Caption& option = q.Pair.Options[i];
            // The click handler is looked up by option name, so whether an option drives the web
            // pane is settled in the bindings and not in this table.
            controls.push_back({.Name = option.Name,
                                .Class = &TRadioButton::Create,
                                .Parent = q.Pair.Panel,
                                .Left = p.Options[i].Left,
                                .Top = kOptionTop,
                                .Width = p.Options[i].Width,
                                .Height = kOptionHeight,
                                .TabOrder = i,
                                .Caption = option.Text,
                                .OnClick = CompanionHandlerOf(option.Name)});
        }
    }

    // Tab order 5 puts the button right after question 5 for the keyboard, although it stands at y
    // 776 beside much later questions.
    TControlRecord button =
        InPane(names::Button1, &TButton::Create, {.Left = 360, .Top = 776, .Width = 75}, 25, 5);
    button.Caption = "计算";
    button.OnClick = names::Button1Click;
    controls.push_back(button);
    // The lowest control of the pane: it starts at 1076, just under the last panel's end at 1074.
    controls.push_back(
        Label(names::LabelEnd, ".", {.Left = 64, .Top = 1076, .Width = kSizedToText}));

    // Takes the client width that the scroll box leaves: 796 - 465 = 331. The same 331 and 582 are
    // encoded in kWebBrowserControlData, so the sizes have to change together.
    controls.push_back({.Name = names::WebBrowser1,
                        .Class = &TWebBrowser::Create,
                        .Left = 465,
                        .Width = 331,
                        .Height = 582,
                        .TabOrder = 1,
                        .Align = alClient,
                        .ControlData = kWebBrowserControlData});
    return controls;
}

} // namespace

const TFormRecord& Form1Layout()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The list has to come before the form record, which reads it.
    static const std::vector<TControlRecord> controls = BuildControls();
    // Width and Height include the frame around the client area of 796 by 582. The caption "Form1"
    // lasts only until FormCreate puts the application's title in its place.
    static const TFormRecord form{.Name = names::Form1,
                                  .Caption = "Form1",
                                  .Left = 192,
                                  .Top = 107,
                                  .Width = 804,
                                  .Height = 628,
                                  .ClientWidth = 796,
                                  .ClientHeight = 582,
                                  .Position = poDesktopCenter,
                                  .Color = clWhite,
                                  .Font = {.Name = "MS Sans Serif", .Height = -11},
                                  .PixelsPerInch = 96,
                                  .TextHeight = 13,
                                  .MenuName = names::MainMenu1,
                                  .OnCreate = names::FormCreate,
                                  .Menu = kMenu,
                                  .Controls = controls,
                                  .Icon = kMainIcon};
    return form;
}

} // namespace vexilda
