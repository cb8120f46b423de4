#include "Layout.h"

#include "CompanionBindings.h"
#include "QuestionCatalogue.h"
#include "WebBrowser.h"

#include <array>

#include "icons/vexilda_16_16.xpm"
#include "icons/vexilda_16_256.xpm"
#include "icons/vexilda_32_16.xpm"
#include "icons/vexilda_32_256.xpm"
#include <vector>

namespace vexilda {
namespace {

constexpr int kLabelHeight = 13, kFieldHeight = 19, kPanelHeight = 27, kOptionHeight = 17,
              kOptionTop = 6;

// Question 6's second row (Label8, Edit62) is placed from these.
constexpr int kLabel8Left = 283, kLabel8Top = 156, kLabel8Width = 108;
constexpr int kEdit62Left = 392, kEdit62Top = 153, kEdit62Width = 38, kEdit62Tab = 7;

constexpr std::array<QuestionPlacement, 35> kPlacements{{
    {1, 20, 16, 0, 176, 13, 57, 0, 0, 0, 0, 0},
    {2, 20, 43, 101, 113, 36, 113, 1, 0, 43, 46, 52},
    {3, 20, 72, 101, 112, 65, 113, 2, 1, 43, 47, 52},
    {4, 20, 99, 213, 208, 96, 57, 3, 0, 0, 0, 0},
    {5, 20, 127, 253, 277, 124, 57, 4, 0, 0, 0, 0},
    {6, 20, 156, 221, 243, 153, 38, 6, 0, 0, 0, 0},
    {7, 20, 183, 99, 125, 181, 38, 8, 0, 0, 0, 0},
    {8, 20, 214, 73, 92, 207, 144, 28, 8, 43, 67, 52},
    {9, 20, 245, 0, 135, 243, 38, 9, 0, 0, 0, 0},
    {10, 20, 282, 109, 123, 274, 113, 10, 8, 43, 54, 52},
    {11, 20, 315, 0, 61, 308, 173, 11, 8, 43, 58, 103},
    {12, 20, 346, 38, 61, 339, 173, 12, 8, 55, 67, 94},
    {13, 20, 377, 109, 125, 370, 113, 13, 8, 43, 54, 52},
    {14, 20, 410, 198, 220, 403, 113, 14, 8, 43, 54, 52},
    {15, 20, 440, 216, 239, 434, 113, 15, 8, 43, 54, 52},
    {16, 20, 470, 269, 286, 464, 113, 16, 8, 43, 54, 52},
    {17, 20, 500, 189, 221, 493, 113, 17, 8, 43, 54, 52},
    {18, 20, 531, 245, 268, 524, 113, 18, 8, 43, 54, 52},
    {19, 20, 561, 185, 202, 554, 113, 19, 8, 43, 54, 52},
    {20, 20, 587, 221, 249, 580, 113, 20, 8, 43, 54, 52},
    {21, 20, 616, 173, 191, 608, 113, 21, 8, 43, 54, 52},
    {22, 20, 644, 140, 166, 637, 113, 22, 8, 43, 54, 52},
    {23, 19, 675, 259, 284, 669, 113, 23, 8, 43, 54, 52},
    {24, 20, 710, 157, 178, 703, 113, 24, 8, 43, 54, 52},
    {25, 20, 749, 179, 196, 741, 113, 25, 8, 43, 54, 52},
    {26, 20, 779, 114, 138, 773, 113, 26, 8, 43, 54, 52},
    {27, 20, 809, 128, 151, 803, 113, 27, 8, 43, 54, 52},
    {28, 20, 837, 133, 152, 831, 113, 29, 8, 43, 54, 52},
    {29, 20, 868, 133, 158, 862, 195, 30, 8, 81, 97, 80},
    {30, 20, 901, 0, 118, 896, 153, 31, 8, 54, 71, 59},
    {31, 20, 935, 0, 160, 929, 113, 32, 8, 43, 54, 52},
    {32, 20, 965, 157, 168, 958, 113, 33, 8, 43, 54, 52},
    {33, 20, 995, 133, 146, 989, 113, 34, 8, 43, 54, 52},
    {34, 20, 1025, 261, 290, 1019, 113, 35, 8, 43, 54, 52},
    {35, 20, 1053, 157, 168, 1047, 113, 36, 8, 43, 54, 52},
}};

// The web pane's stored state: a 32-bit 76, the extent 8758 x 15399 hundredths of a
// millimetre (331 x 582 pixels), then settings that name no page.
constexpr std::array<std::uint8_t, 156> kWebBrowserControlData = [] {
    std::array<std::uint8_t, 156> data{};
    const std::uint32_t head[3] = {76, 8758, 15399};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            data[static_cast<std::size_t>(i * 4 + b)] = static_cast<std::uint8_t>(head[i] >> (8 * b));
    return data;
}();

// MAINICON: 16 x 16 and 32 x 32, each in 16 and in 256 colours.
constexpr std::array<const char* const*, 4> kMainIcon{vexilda_16_16, vexilda_16_256, vexilda_32_16,
                                                      vexilda_32_256};

constexpr std::array<TMenuItemRecord, 4> kMenu{{
    {"N1", "", "文件", ""},
    {"N2", "N1", "退出", "N2Click"},
    {"N3", "", "帮助", ""},
    {"N4", "N3", "关于", "N4Click"},
}};

// A label; `names` is the control it names for assistive technology.
TControlRecord Label(std::string_view name, std::string_view caption, int left, int top, int width,
                     std::string_view names = {})
{
    TControlRecord r{name, &TLabel::Create, "ScrollBox1", left, top, width, kLabelHeight};
    r.Caption = caption;
    r.AutoSize = width == 0;
    r.FocusControl = names;
    return r;
}

TControlRecord Field(const NumberField& field, int left, int top, int width, int tab)
{
    TControlRecord r{field.Name, &TEdit::Create, "ScrollBox1", left, top, width, kFieldHeight, tab};
    r.Caption = field.InitialText;
    r.MaxLength = field.MaxLength;
    return r;
}

std::vector<TControlRecord> BuildControls()
{
    std::vector<TControlRecord> controls;
    TControlRecord pane{"ScrollBox1", &TScrollBox::Create, "", 0, 0, 465, 582, 0};
    pane.Align = alLeft;
    controls.push_back(pane);

    for (const QuestionPlacement& p : kPlacements) {
        const Question& q = QuestionCatalogue::ByNumber(p.Question);
        const std::string_view answer = q.Kind == AnswerKind::NumberField ? q.Fields[0].Name : q.Pair.Panel;
        controls.push_back(Label(q.Prompt.Name, q.Prompt.Text, p.LabelLeft, p.LabelTop, p.LabelWidth, answer));
        if (q.Kind == AnswerKind::NumberField) {
            controls.push_back(Field(q.Fields[0], p.Left, p.Top, p.Width, p.TabOrder));
            if (q.FieldCount == 2) {
                controls.push_back(Label(q.SecondPrompt.Name, q.SecondPrompt.Text, kLabel8Left,
                                         kLabel8Top, kLabel8Width, q.Fields[1].Name));
                controls.push_back(
                    Field(q.Fields[1], kEdit62Left, kEdit62Top, kEdit62Width, kEdit62Tab));
            }
            continue;
        }
        controls.push_back({q.Pair.Panel, &TPanel::Create, "ScrollBox1", p.Left, p.Top, p.Width,
                            kPanelHeight, p.TabOrder});
        const int lefts[2] = {p.Option1Left, p.Option2Left};
        const int widths[2] = {p.Option1Width, p.Option2Width};
        for (int i = 0; i < 2; ++i) {
            const Caption& option = q.Pair.Options[i];
            TControlRecord r{option.Name, &TRadioButton::Create, q.Pair.Panel, lefts[i], kOptionTop,
                             widths[i], kOptionHeight, i};
            r.Caption = option.Text;
            r.OnClick = CompanionHandlerOf(option.Name);
            controls.push_back(r);
        }
    }

    TControlRecord button{"Button1", &TButton::Create, "ScrollBox1", 360, 776, 75, 25, 5};
    button.Caption = "计算";
    button.OnClick = "Button1Click";
    controls.push_back(button);
    controls.push_back(Label("LabelEnd", ".", 64, 1076, 0));

    TControlRecord web{"WebBrowser1", &TWebBrowser::Create, "", 465, 0, 331, 582, 1};
    web.Align = alClient;
    web.ControlData = kWebBrowserControlData;
    controls.push_back(web);
    return controls;
}

} // namespace

std::span<const QuestionPlacement> QuestionPlacements() { return kPlacements; }

const TFormRecord& Form1Layout()
{
    static const std::vector<TControlRecord> controls = BuildControls();
    static const TFormRecord form{
        "Form1", "Form1", 192, 107, 804, 628, 796, 582, poDesktopCenter, clWhite,
        {"MS Sans Serif", -11}, 96, 13, "MainMenu1", "FormCreate", kMenu, controls, kMainIcon};
    return form;
}

} // namespace vexilda
