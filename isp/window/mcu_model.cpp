// Step 1: the model list, the memory layout it sets and the range boxes it shows.
#include "window/frmMain.h"

#include "window/image_text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace isp {

qvx::ModelLayout frmMain::current_model_layout() const {
    qvx::ModelLayout l;
    l.model_family = model_family;
    l.model_id_code = utf8(model_id_code);
    l.block_size = block_size;
    l.ap_start = ap_start;
    l.ap_end = ap_end;
    l.usable_end = usable_end;
    l.second_range_base = second_range_base;
    l.second_range_start = second_range_start;
    l.top_address = top_address;
    l.no_data_area = no_data_area != 0;
    l.softice_allowed = softice_allowed != 0;
    l.softice_image_file = utf8(softice_image_file);
    return l;
}

void frmMain::combMcuModel_Click() {
    // Starts from the current members, so a field that select_model_layout leaves alone is written
    // back unchanged. Of the fields filled in here, second_range_start is the one not copied back;
    // show_isp_ranges stores it.
    qvx::ModelLayout l = current_model_layout();
    qvx::select_model_layout(utf8(combMcuModel->currentText()), l);
    model_family = l.model_family;
    model_id_code = qs(l.model_id_code);
    block_size = l.block_size;
    ap_start = l.ap_start;
    ap_end = l.ap_end;
    usable_end = l.usable_end;
    second_range_base = l.second_range_base;
    top_address = l.top_address;
    no_data_area = l.no_data_area ? kSet : kClear;
    softice_allowed = l.softice_allowed ? kSet : kClear;
    softice_image_file = qs(l.softice_image_file);

    comDownSoft_ICE->setEnabled(softice_allowed != 0);
    if (model_family == 2) {
        set_tab_caption(QStringLiteral("ISP DEMO"), QStringLiteral("ISP DEMO"));
        set_tab_caption(QStringLiteral("TJXZ"), QStringLiteral("脱机下载"));
    } else {
        // TabStrip1_Click compares the caption with exactly this text to refuse a tab, so the two
        // places must change together.
        set_tab_caption(QStringLiteral("ISP DEMO"), QStringLiteral("_no_"));
        set_tab_caption(QStringLiteral("TJXZ"), QStringLiteral("_no_"));
        TabStrip1_Click(); // leaves a page whose tab no longer applies
    }
    hide_chip_info_labels(); // chip facts shown for an earlier model no longer apply
    Timer3->enable(); // the deferred save shows the new ranges
    enable_setup_controls();
    // Picks its controls by model_family, so it has to come after the copy back above. It also
    // clears the option buttons and sets the defaults again, such as Option0[1] for families 0 and
    // 2.
    layout_option_panel();
}

void frmMain::combMcuModel_Change() {
    combMcuModel_Click();
    layout_option_panel();
}

void frmMain::show_isp_ranges() {
    // Combines the selected name with the layout held in the members, so combMcuModel_Click must
    // already have run for that name; otherwise the ranges would mix two models.
    const qvx::IspRanges r = qvx::isp_ranges(utf8(combMcuModel->currentText()), current_model_layout());
    // Stored because the next current_model_layout call passes it on with the other members.
    second_range_start = r.second_range_start;
    txtISP_reange[0]->setText(qs(r.ap_start_text));
    txtISP_reange[0]->setFrame(false);
    txtISP_reange[1]->setText(qs(r.ap_end_text));
    txtISP_reange[1]->setFrame(false);
    txtISP_reange[2]->setText(qs(r.second_start_text));
    txtISP_reange[3]->setText(qs(r.top_text));
}

} // namespace isp
