// From text to objects and back.
#include "tests/dialog_editor/designs.h"

namespace kx::dialog_editor {
namespace {

using testing::HasSubstr;

// Each test starts from a fresh document whose horizontal unit is 7/4 pixel and whose vertical
// unit is 13/8 pixel, so comparing whole texts also shows a coordinate that loses a unit on its
// way through pixels.
class Definition : public testing::Test {
protected:
    CKxDlgDoc document{kOddMetrics};
};

TEST_F(Definition, OfANewDialog) {
    EXPECT_FALSE(document.modified);
    EXPECT_EQ(BuildDefinitionText(document)->text,
              "\tBegin Dialog UserDialog 137, 105\r\n"
              "\t\tCaption \"Dialog Box\"\r\n"
              "\t\tOKButton 87, 4, 45, 14, .okButton\r\n"
              "\t\tCancelButton 87, 22, 45, 14, .cancelButton\r\n"
              "\tEnd Dialog\r\n");
}

TEST_F(Definition, IsWrittenInItsOwnFormWithItsGroups) {
    // The button o1 precedes the OptionGroup statements, so it lands in the default group
    // optionGroup1. The later OPTIONGROUP1 matches that name regardless of case, and o3 is written
    // next to o1. The list of .c ends at its first empty item, which is why "lost" is absent from
    // the expected text.
    Load(document,
         "Begin Dialog D 7, 9, 101, 53, \"\", .Check\n"
         "OKButton 1,4,3,11\n ButtonGroup .b\n"
         "OptionButton 1,2,3,4,5,.o1\n PushButton 1,2,3,4,x$,.p1\n"
         "OptionGroup .g\n OptionButton 1,2,3,4,\"\",.o2\n"
         "OptionGroup .OPTIONGROUP1\n OptionButton 1,2,3,4,\"\",.o3\n"
         "Button -1,2,3,4,\"b\"\n TextBox 1,2,3,4\n TextBox NoEcho 1,2,3,4,.t\n"
         "ComboBox 1,2,30,40,\"a\\tb\\t\\tlost\",.c\n ListBox 1,2,3,4,\"\",.l\n"
         "Picture 1,2,3,4,\"a\\\\new.bmp\",19,.p\n"
         "End Dialog");
    EXPECT_TRUE(document.modified);
    // A load selects what it added: eleven controls, as the three group statements become no
    // objects of their own.
    EXPECT_EQ(document.tracker()->items().size(), 11u);
    EXPECT_EQ(WholeText(document),
              "\tBegin Dialog D 101, 53, .Check\r\n"
              "\t\tOKButton 1, 4, 3, 11\r\n"
              "\t\tOptionGroup .optionGroup1\r\n"
              "\t\t\tOptionButton 1, 2, 3, 4, \"5\", .o1\r\n"
              "\t\t\tOptionButton 1, 2, 3, 4, \"\", .o3\r\n"
              "\t\tButtonGroup .b\r\n"
              "\t\tButton 1, 2, 3, 4, x, .p1\r\n"
              "\t\tOptionGroup .g\r\n"
              "\t\t\tOptionButton 1, 2, 3, 4, \"\", .o2\r\n"
              "\t\tButton -1, 2, 3, 4, \"b\"\r\n"
              "\t\tTextBox 1, 2, 3, 4\r\n"
              "\t\tTextBox NoEcho 1, 2, 3, 4, .t\r\n"
              "\t\tDropComboBox 1, 2, 30, 40, \"a\"+Chr$(9)+\"b\", .c\r\n"
              "\t\tListBox 1, 2, 3, 4, \"\", .l\r\n"
              "\t\tPicture 1, 2, 3, 4, \"a\"+Chr$(92)+\"new.bmp\", 19, .p\r\n"
              "\tEnd Dialog\r\n");
}

TEST_F(Definition, ComesBackUnchanged) {
    DesignEveryKind(document);
    // Empty group names and a blank expression must still give a text that Load accepts, since a
    // parse error there fails the test.
    document.dialog()->buttonGroup = "";
    dynamic_cast<COptionButtonCtrl&>(Named(document, "optionButton1")).group = "";
    Named(document, "picture1").caption.Set(" ", CCaptionValue::Kind::Expression);

    std::string everyByte;
    for (int code = 0; code < 256; ++code) everyByte += static_cast<char>(code);
    // The first caption holds the zero byte, quotes and line breaks among its 256 bytes, so the
    // text must carry them in some escaped form.
    for (const std::string& caption : {everyByte, std::string{"\""}, std::string(3000, 'x')}) {
        Named(document, "group1").caption.LoadText(caption);
        const std::string text = WholeText(document);
        CKxDlgDoc copy{kOddMetrics};
        Load(copy, text);
        EXPECT_EQ(Named(copy, "group1").caption.Text(), caption);
        EXPECT_EQ(WholeText(copy), text);
    }
}

TEST_F(Definition, OfSomeControlsAddsThemWhenPasted) {
    Load(document,
         InDialog("OptionGroup .g\nOptionButton 1,2,3,4,\"o\",.o\nText 1,2,3,4,\"t\",.t\nButton 1,2,3,4,\"b\",.b"));
    document.tracker()->Select(Named(document, "b"));
    // Selected after b, yet written before it: the partial text follows the tab order, not the
    // order of selection.
    document.tracker()->Select(Named(document, "o"), true);
    const DefinitionText part = BuildDefinitionText(document).value();
    EXPECT_TRUE(part.isPartial);
    EXPECT_EQ(part.text,
              "\tBegin Dialog D 200, 120\r\n\t\tCaption \"Dialog Box\"\r\n"
              "OptionButton 1, 2, 3, 4, \"o\", .o\r\nButton 1, 2, 3, 4, \"b\", .b\r\n\tEnd Dialog\r\n");

    Load(document, part.text, true);
    EXPECT_EQ(TabOrder(document), "o t b o b");
    EXPECT_EQ(Selection(document), "o b");
    // The pasted text has no OptionGroup statement, so the new button joins the group already
    // there. Index 4 is the pasted o, as index 0 is the dialog.
    EXPECT_EQ(dynamic_cast<COptionButtonCtrl&>(document.objects()[4]).group, "g");

    document.ClearDialog();
    Load(document, part.text, true);
    EXPECT_EQ(TabOrder(document), "o b");
}

TEST_F(Definition, HoldsAtMost255Objects) {
    while (document.objects().size() < 255) document.addNewControl(ControlKind::Text);
    // The dialog, its OK and Cancel buttons and 252 labels make 255 objects.
    EXPECT_THAT(WholeText(document), HasSubstr(".label252\r\n"));
    document.addNewControl(ControlKind::Text);
    // Adding a 256th object succeeds; it is building the text that yields no value.
    EXPECT_FALSE(BuildDefinitionText(document));
}

TEST_F(Definition, WithAnAbsurdSizeIsLimited) {
    // The suffix % makes &HFFFF a 16-bit integer, that is -1, which is raised to 0, while the
    // width is cut to 32767.
    Load(document, "Begin Dialog D 2000000000,&HFFFF%\nEnd Dialog");
    EXPECT_THAT(WholeText(document), HasSubstr(" D 32767, 0\r"));
}

}  // namespace
}  // namespace kx::dialog_editor
