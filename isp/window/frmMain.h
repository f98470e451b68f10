// The tool's one window. Every procedure of the tool is a member of frmMain and works on the
// window's fields (WindowState) and controls directly; there are no other objects with state.
// Controls are public and named as the tool names them (their objectName too; control arrays are
// std::arrays named like the array, objectName "name(i)").
//
// Each folder adds its procedures in its own .cpp files and declares them in its section below;
// isp/README.md maps every procedure to its file. Returns follow link/conventions.h: a Flag is -1
// true / 0 false, a Status 0 ok / -1 failed or stopped, a PortError 0 none / the control's error.
// Procedures that answer only through a field say so ("answers through write_ok").
#pragma once

#include "image/model_table.h"
#include "image/scroll_model.h"
#include "link/comm_control.h"
#include "link/conventions.h"
#include "link/timing.h"
#include "window/isp_timer.h"
#include "window/seams.h"
#include "window/window_state.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabBar;

namespace isp {

class frmMain : public QWidget, public WindowState {
    Q_OBJECT
  public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // ---- Seams (message boxes, beep, clocks, file dialogs) ------------------------------------
    WindowSeams seams = WindowSeams::desktop();
    int MsgBox(const QString &text, int style = vbOKOnly, const QString &title = QString());
    // Speeds up the long timers (Timer3, Timer4, Timer9, Timer10, Timer11, Timer_beep, TimerUnload)
    // for tests; 1.0 is the product's timing.
    void set_long_wait_scale(double scale);
    // Speeds up the answer waits (Timer1, Timer7) for tests, down to kShortestScaledAnswerWaitMs:
    // a test of a chip that never answers need not wait out 5 s erase waits, while an answer that
    // a peer gives at once still arrives in time.
    void set_answer_wait_scale(double scale);
    static constexpr int kShortestScaledAnswerWaitMs = 200;
    // Busy-loop passes that calibrate_cpu_loop times (one more than this; tests shorten it).
    int64_t calibration_passes = timing::kCalibrationPasses;

    // ---- Controls ----------------------------------------------------------------------------
    // Step 1
    QGroupBox *Frame1 = nullptr;
    QComboBox *combMcuModel = nullptr;
    std::array<QLineEdit *, 4> txtISP_reange{};
    // Step 2
    QGroupBox *Frame5 = nullptr;
    QLineEdit *Text4 = nullptr;
    QCheckBox *Check6 = nullptr;
    std::array<QRadioButton *, 4> optFillbyte{};
    QPushButton *comLoadFile = nullptr;
    QLineEdit *txtFileCheckSum = nullptr;
    // Step 3
    QGroupBox *Frame3 = nullptr;
    QComboBox *combCommPort = nullptr;
    QComboBox *cobBaudMax = nullptr;
    // Step 4: the option panel, row i = Picture2[i] holding LabOption[i] and the pair Option<i>
    QGroupBox *Frame2 = nullptr;
    std::array<QWidget *, 8> Picture2{};
    std::array<QLabel *, 8> LabOption{};
    std::array<QRadioButton *, 2> Option0{}, Option1{}, Option2{}, Option3{}, Option4{}, Option5{}, Option6{},
        Option7{};
    std::array<QRadioButton *, 2> &OptionRow(int row); // Option0..Option7 by number
    QLabel *Label7 = nullptr;
    std::array<QLabel *, 2> LabOptionC{};
    // Step 5
    QGroupBox *Frame6 = nullptr;
    std::array<QPushButton *, 2> comDownload{};
    QPushButton *comStop_Download = nullptr;
    QLabel *labKbyte = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPlainTextEdit *textMsg = nullptr;
    // Hex view
    QGroupBox *Frame7 = nullptr;
    std::array<QLineEdit *, 2> txtBufferAddress{};
    QPlainTextEdit *txtBuffer = nullptr;  // hidden render target
    QPlainTextEdit *txtBuffer2 = nullptr; // the visible view
    QScrollBar *VScroll1 = nullptr;
    // Pages
    QTabBar *TabStrip1 = nullptr;
    QWidget *Picture1 = nullptr;
    QGroupBox *Frame12 = nullptr;          // 1 options
    QGroupBox *Frame8 = nullptr;           // 2 custom download command
    QGroupBox *Frame11 = nullptr;          // 3 ISP DEMO
    QGroupBox *Frame4 = nullptr;           // 4 Test Option
    QGroupBox *fraAuto_Increase = nullptr; // 5 serial number
    QGroupBox *Frame18 = nullptr;          // 6 offline download board
    QGroupBox *Frame9 = nullptr;           // 7 store file
    QGroupBox *fraAboutHardWare = nullptr; // 8 hardware help
    QGroupBox *Frame10 = nullptr;          // 9 soft emulator
    // Page 1
    std::array<QRadioButton *, 2> optShot_P10_P11_to_GND{};
    std::array<QRadioButton *, 2> opt_erase_data{};
    QWidget *picExtRAM = nullptr;
    QRadioButton *optAUX_RAM_NO = nullptr;
    QRadioButton *optAUX_RAM_YES = nullptr;
    QWidget *picWDT = nullptr;
    QRadioButton *optRST_CLOSE_WDT_NO = nullptr;
    QRadioButton *optRST_CLOSE_WDT_YES = nullptr;
    QWidget *picBeep = nullptr;
    QRadioButton *optBeepYes = nullptr;
    QRadioButton *optBeepNo = nullptr;
    QComboBox *comDalay_ReDownLoad = nullptr;
    QCheckBox *cekReloadFile = nullptr;
    // Page 2
    QComboBox *cobUserCodeBaud = nullptr;
    QComboBox *cobUserCodeParity = nullptr;
    QComboBox *cobUserCodeDataBits = nullptr;
    QComboBox *cobUserCodeStopBits = nullptr;
    QPlainTextEdit *txtUserCode = nullptr;
    QPushButton *comSendUserCode = nullptr;
    // Page 3
    QComboBox *cob_DEMO_DownLoad_Baud = nullptr;
    QComboBox *cob_DEMO_DownLoad_Parity = nullptr;
    QComboBox *cob_DEMO_DownLoad_DataBits = nullptr;
    QComboBox *cob_DEMO_DownLoad_StopBits = nullptr;
    QCheckBox *che_Demo_DownLoad = nullptr;
    QComboBox *cob_DEMO_UserCode_Baud = nullptr;
    QComboBox *cob_DEMO_UserCode_Parity = nullptr;
    QComboBox *cob_DEMO_UserCode_DataBits = nullptr;
    QComboBox *cob_DEMO_UserCode_StopBits = nullptr;
    QPlainTextEdit *txt_DEMO_UserCode = nullptr;
    QPushButton *com_Demo_DownLoad = nullptr;
    QPushButton *com_Demo_Re_DownLoad = nullptr;
    QPushButton *com_Demo_Stop = nullptr;
    // Page 4
    std::array<QLabel *, 9> LabLock{}; // 0 fixed caption, 1..8 the chip facts
    QPushButton *comReadChipLock = nullptr;
    // Page 5
    QCheckBox *cheAuto_Increase = nullptr;
    std::array<QLineEdit *, 4> texAuto_Increase{}; // 0 address, 1 bytes, 2 next value, 3 step
    std::array<QRadioButton *, 3> optAuto_Increase{};
    // Page 6
    QLabel *Label8 = nullptr;           // caption of txt_download_max
    std::array<QLabel *, 11> labTJXZ{}; // the instruction lines
    QLineEdit *txt_download_max = nullptr;
    QPushButton *comTJXZ = nullptr;
    QPushButton *com_TJXZ_help = nullptr;
    // Page 7
    QLineEdit *txt_Start_Address = nullptr;
    QLineEdit *txt_length = nullptr;
    QPushButton *comStoreFile = nullptr;
    // Page 9
    QPushButton *comDownSoft_ICE = nullptr;
    // Bottom row
    QLabel *labWrite_OK_Count = nullptr;
    QLineEdit *txtWrite_OK_Count = nullptr;
    QPushButton *comClear_OK_Count = nullptr;
    QLabel *LabUpdataVersion = nullptr;
    // Hidden
    QGroupBox *framStep = nullptr;
    QPushButton *comWrite = nullptr;
    QPushButton *comLock = nullptr;
    QPushButton *comRun = nullptr;
    CommControl *MSComm1 = nullptr;
    QLineEdit *Text1 = nullptr; // focus holder during ISP DEMO runs

    // The nine page frames in tab order (index 0 = tab 1).
    std::array<QGroupBox *, 9> page_frames() const;
    // Tab index (0-based) of the tab with this key ("options", "ISP DEMO", "TJXZ", "softICE", ...).
    int tab_index_for_key(const QString &key) const;
    void set_tab_caption(const QString &key, const QString &caption);

    // ---- Timers ------------------------------------------------------------------------------
    // Intervals at creation are in link/timing.h. Timer1, Timer6, Timer7 and Timer8 are gates:
    // every wait on them sets its own interval, so their value at creation hardly matters.
    IspTimer *Timer1 = nullptr;      // per wait: answer time-out of offline-board frames
    IspTimer *Timer3 = nullptr;      // kDeferredSaveMs: deferred settings save
    IspTimer *Timer4 = nullptr;      // kFailureUnloadMs: unload after a frame failure while closing
    IspTimer *Timer6 = nullptr;      // per wait: delay_ms
    IspTimer *Timer7 = nullptr;      // per wait: answer of commands, demo commands, program frames
    IspTimer *Timer8 = nullptr;      // per wait: answer of the baud switch
    IspTimer *Timer9 = nullptr;      // kConnectHintsMs: connection hints
    IspTimer *Timer10 = nullptr;     // kCountdownStepMs: countdown; 20 ms steps while SoftICE starts
    IspTimer *Timer11 = nullptr;     // kEditConfirmationMs: end of the buffer-edit confirmation
    IspTimer *Timer_beep = nullptr;  // kBeepPauseMs: pause after each beep
    IspTimer *TimerUnload = nullptr; // kDeferredUnloadMs: deferred unload

    void Timer1_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void Timer6_Timer();
    void Timer7_Timer();
    void Timer8_Timer();
    void Timer9_Timer(); // the connection hints; defined by the handshake code
    void Timer10_Timer();
    void Timer11_Timer(); // the end of the edit confirmation; defined with the hex view
    void Timer_beep_Timer();
    void TimerUnload_Timer();

    // ---- Waits (one helper for all) ----------------------------------------------------------
    // Runs every pending event once (user input, receive events, ticks, repaint) and returns.
    void DoEvents();
    // Timed wait on a gate timer (Timer6, Timer7, Timer8, Timer10, Timer_beep): stops the timer,
    // sets its interval when ms > 0, starts it, then yields until the timer no longer runs, any of
    // `flags` is non-zero, or the window is unloading. The caller decides by its flags afterwards.
    void wait_on_timer(IspTimer *timer, int ms, std::initializer_list<const Flag *> flags = {});
    // Timed wait on Timer1 for an offline-board answer: clears answer_timeout, reply_error and
    // reply_ok, arms Timer1 with ms, yields until one of them or stop_requested is set. Answers
    // through those flags.
    void wait_on_flag_timer(int ms);
    // Wait without a timer for the serial control's transmit queue to empty: yields until the
    // queue count is 0, `stop` (when given) is set or the window is unloading. It ends within
    // microseconds of the queue draining: it sleeps, delivering events, only for the part of the
    // queue that needs more than a few milliseconds, and spins over the rest, delivering pending
    // events without blocking.
    void wait_output_queue(const Flag *stop = nullptr);

    // ---- Reports -----------------------------------------------------------------------------
    // Appends a new line to textMsg and moves the caret to the end.
    void append_msg(const QString &line);
    // Appends text to textMsg as it stands (no line break of its own) and moves the caret to the end.
    void append_text(const QString &text);
    // The time of day as "hh:mm:ss" from the clock seam.
    QString time_hhmmss() const;
    // One beep and "Operation is stop. / 操作被停止.": a handshake, connect, erase or ISP DEMO run
    // that Stop ended.
    void report_stop();

    // ---- One operation at a time -------------------------------------------------------------
    // True while a chip, demo, board or file operation is on the stack (see OperationGuard).
    bool operation_running() const { return operation_depth_ > 0; }

    // ---- Window: state, layout, buttons (isp/window) -----------------------------------------
    void Form_Load();
    void Form_Resize();
    void Form_QueryUnload(Flag &cancel, int reason);
    void Form_Unload();
    bool is_unloaded() const { return unloaded_; }
    void TabStrip1_Click();
    void layout_option_panel();
    void set_button_state(int state);
    void enable_setup_controls();
    void disable_setup_controls();
    void disable_action_buttons();
    void progress_bar_mode(const QString &mode);
    void beep_times(int count);
    void save_settings();
    // Stop routines: the common end of every boot-loader job and of ISP DEMO jobs.
    void comStop_Download_Click();
    void com_Demo_Stop_Click();

    // ---- Serial port, pacing, frames, receiver (isp/link, this window's port layer) -----------
    // Port errors come back as numbers (PortError), never as exceptions.
    PortError setup_port();
    PortError open_port();
    OpenCheck open_port_checked();
    Flag close_port(PortError *error = nullptr); // kSet when the port is still open
    void close_port_on_exit();
    void flush_input();
    void delay_ms(int ms);
    void send_byte(uint8_t b, int pause_ms);
    void send_sum();
    // The frame header 46 B9 through send_byte, each byte after pause_ms, when frame_header is set
    // (the chip asked for it); nothing otherwise. Every command and program frame to the boot
    // loader starts with it.
    void send_frame_header(int pause_ms);
    PortError send_byte_paced(uint8_t b, int32_t loops);
    PortError send_sum_paced();
    std::array<uint8_t, kRxBufferSize> get_rx_frame(int16_t &count) const;
    void calibrate_cpu_loop();
    void compute_byte_delay(const QString &settings);
    void MSComm1_OnComm(); // answers through reply_ok, demo_reply_ok, reply_error
    Status send_short_command(int cmd);
    void send_demo_command(uint8_t cmd);
    // CRC-16/MODBUS of a[first .. first+count-1], low byte first; a range reaching past the array
    // is cut at its end.
    std::array<uint8_t, 2> CRC16_table(std::span<const uint8_t> a, int32_t first, int16_t count) const;
    uint8_t GetCRCLo(int32_t Ind) const;
    uint8_t GetCRCHi(int32_t Ind) const;

    // ==== Boot-loader protocol procedures (handshake, baud, commands, program frames, options) ===
    // Handshake with the boot loader (port at 1200 baud, 0x7F bursts until the status frame, chip
    // facts, baud negotiation); newbaud gets the negotiated rate. With ReadChipLock_just it only
    // reads the chip's facts and answers through options_read.
    Status handshake(int32_t &newbaud, Flag ReadChipLock_just);
    // Command 0x50; answers through options_read (set, with the report, when answered). Returns a
    // port error of the open.
    PortError read_options(bool paced);
    void report_chip_info(uint8_t version, uint8_t letter, uint8_t options); // sets double_speed
    void show_chip_info_labels(uint8_t version, uint8_t letter, uint8_t options, int16_t unused);
    void hide_chip_info_labels();
    void erase_size_for_version();   // answers through data_flash_size
    void frame_header_for_version(); // answers through header_capable and frame_header
    // Baud negotiation.
    Status negotiate_baud(int32_t &newbaud); // the last stage of handshake
    // The reload count of the fastest candidate below MaxNo, or -1 when none fits (a number, not a
    // status).
    int16_t calculate_baud(int32_t crystal_frequency, int16_t &MaxNo, int32_t &baud, float &errNumb);
    Flag test_new_baud(const QString &new_baud, uint8_t newBaud_H, uint8_t newBaud_L); // answered
    Flag set_new_baud(const QString &new_baud, uint8_t newBaud_H, uint8_t newBaud_L);  // answered
    void other_speed_reload(); // answers through reload_hi/lo and other_reload_hi/lo
    // Boot-loader commands; each answers through reply_ok (the demo ones through demo_reply_ok,
    // demo_stop).
    void send_command_80();
    void erase_application();
    void comRun_Click();
    void demo_command_B0();
    void demo_command_B2();
    void demo_command_B5();
    // Range programming. `buffer` is the 64 KB code buffer (chip addresses 0..0xFFFF).
    Status program_range(bool split, const uint8_t *buffer, int32_t first, int32_t last);
    Status program_block(bool split, int32_t first, int32_t last, bool retry, bool unpaced,
                         const uint8_t *buffer);
    Status send_program_frame(uint32_t address, uint16_t count, bool retry, bool unpaced,
                              const uint8_t *buffer);
    // Arms Timer7 with the answer time of a program frame and returns it in ms.
    int set_answer_timeout();
    // Scales ProgressBar1 for a range as the programming step does (units of 256 bytes above 0x7FFF).
    void scale_progress_bar(int32_t first, int32_t last);
    // Option byte and the options step.
    uint8_t option_byte_family0();
    uint8_t option_byte_family2();
    // The options step; answers through reply_ok (the options frame was answered) and options_read.
    void comLock_Click();

    // ==== Chip models, code buffer, files, hex view, serial numbers, store file ==================
    // Model list and memory layout (window/mcu_model.cpp). The list is filled with nothing
    // selected, so the first selection (start-up restoring "DeviceProducts") runs the click.
    void combMcuModel_Click();
    void combMcuModel_Change();
    void show_isp_ranges();
    qvx::ModelLayout current_model_layout() const;

    // Code buffer and firmware files (window/firmware_file.cpp)
    void comLoadFile_Click();
    // False when the dialog was cancelled: then nothing is loaded, not even the last file again
    // (that would throw away edits made in the hex view).
    bool choose_file();
    // False (after "Can not find the file./找不到文件") when the remembered file is gone.
    bool reload_file_path();
    // Answers through file_loaded: left clear when the buffer start is refused or the file cannot
    // be read.
    void load_file_to_buffer();
    // Reads a raw image from `start` on (the SoftICE download reads from 0); false, with a
    // message and nothing stored, when the file cannot be read.
    bool read_bin_file(const QString &path, int32_t start);
    void init_buffer(uint8_t value);
    void fill_buffer(uint8_t value);
    uint8_t fill_byte() const;
    bool read_whole_file(const QString &path, QByteArray &content);
    void read_file(const QByteArray &content, int32_t start);
    void read_hex_content(const QByteArray &content, int32_t start);
    void read_bin_content(const QByteArray &content, int32_t start);
    // Shows the file check sum in its box, read from the start.
    void show_file_checksum(uint32_t sum);

    // Hex view and buffer editor (window/hex_view.cpp). VScroll1 shows VScroll1_model, which
    // keeps the old scroll bar's rules; hex_view_text is the visible view's text as the editor
    // counts it (CR LF line ends).
    qvx::ScrollModel VScroll1_model;
    std::string hex_view_text;
    void update_view_extents();
    void VScroll1_Change();
    void render_hex_view(int32_t first, int32_t last);
    // The rows the visible view shows whole at its present size and font.
    int32_t hex_view_rows_shown() const;
    // Gives the render target the height of those rows and, when that changes how many rows the
    // view holds, draws them again from the same first row (run by every resize).
    void fit_hex_view();
    void select_hex_digit();
    void txtBuffer2_KeyPress(QChar key);
    void txtBuffer2_KeyDown(int key_code);
    void txtBuffer2_MouseDown();
    void txtBuffer2_GotFocus();
    // Sets VScroll1's value by the old rules (false when refused) and shows it.
    bool set_vscroll_value(int64_t value);
    void show_vscroll();

    // Auto-increment serial number (window/auto_increase.cpp)
    void cheAuto_Increase_Click(); // answers through auto_increase_armed
    Status check_auto_increase();
    // False (with its message, and the serial number disarmed) when the value cannot be written.
    bool write_serial_to_buffer();
    void advance_serial();
    // After a good chip: advance, write, redraw, save; armed again only when the write succeeded.
    // False when the next number could not be put into the buffer: the buffer then still holds the
    // number the last chip got, so no further chip may be programmed (serial_refusal says why).
    bool next_serial_after_chip();
    // The text of the last box that refused the serial number (check, write or advance).
    QString serial_refusal;
    void scroll_to_serial();
    void load_auto_increase_settings();
    void save_auto_increase_settings();
    void optAuto_Increase_Click();
    void texAuto_Increase_Change();

    // Store File (window/store_file.cpp)
    void comStoreFile_Click();
    void txt_Start_Address_Change();

    void wire_image_handlers();

    // ==== Download sequences and production modes ================================================
    // Connecting to the chip for a job, Test Option and the programming step (isp/download).
    void connect_chip(bool read_only); // answers through connected
    Flag connect_and_erase();          // connected, accepted and erased
    void report_clock();
    // The chip is not the model chosen: three beeps, the line, idle buttons, the file unloaded
    // (it was read for the wrong model) and the message box.
    void report_wrong_chip_type();
    void comReadChipLock_Click();
    void comWrite_Click(); // answers through write_ok: the range was programmed and verified
    // Download (Index 0) and Re-Download (Index 1), and the steps after each good chip. The click
    // takes the operation guard and runs the sequence; the custom command runs the sequence inside
    // its own guard.
    void comDownload_Click(int Index);
    void download_sequence(int Index);
    // The report, counter and beep of a good chip, then the next serial number. False when the
    // next number was refused: the run must end before another chip is programmed.
    bool report_chip_done();
    void count_down_to_next_chip();
    // The custom download command: its bytes at the page's settings, then a Download.
    void comSendUserCode_Click();
    // ISP DEMO download through the demo loader program in the chip's own flash: one chip or chip
    // after chip (isp/download/demo_download.cpp). Each of the three steps is done (kSet) or has
    // ended the run; a Stop leaves demo_stop set.
    void com_Demo_DownLoad_Click();
    void com_Demo_Re_DownLoad_Click();
    void demo_download(bool repeat);
    Flag demo_connect();
    Flag demo_read_chip_code();
    Flag demo_erase();
    // True once either Stop or the window's close has reached the ISP DEMO run; it then leaves
    // demo_stop set, so the exchanges that clear it cannot wipe the Stop before the run ends.
    bool demo_stop_seen();
    // Sends the custom pre-command of the ISP DEMO page; false when the port would not open.
    bool send_demo_pre_command();
    // A demo step that got no answer: three beeps, `line` with the end time, and the Stop routine.
    void end_failed_demo_step(const QString &line);
    // The serial settings text of a row of four lists ("38400,E,8,1").
    QString row_settings_text(const std::array<QComboBox *, 4> &row) const;
    // Sets the port number and `settings` (the port closed); then also opens the port. The first
    // error, 0 when done.
    PortError set_port_and_settings(const QString &settings);
    PortError open_port_at(const QString &settings);
    // Writes `bytes` in one write once the output queue is empty, and waits for it to drain.
    void write_command_bytes(const std::vector<uint8_t> &bytes);
    // The three lines of a port that would not open.
    void append_port_open_failure();
    // Start-up reads the "Settings" section once; the deferred save (Timer3) writes it.
    void load_settings();
    void load_user_code_settings();
    void load_demo_settings();
    void save_write_ok_count();
    void comClear_OK_Count_Click();
    void wire_settings_triggers();
    std::array<QComboBox *, 4> user_code_boxes() const;
    std::array<QComboBox *, 4> demo_download_boxes() const;
    std::array<QComboBox *, 4> demo_user_code_boxes() const;
    // Set at the end of Form_Load: until then a deferred save waits rather than writing defaults.
    bool settings_loaded_ = false;

    // ==== Offline download board and SoftICE monitor download ===================================
    // The board run (isp/download/offline_board.cpp): probe, synchronise, capacity and version,
    // image, erase, two passes of CRC program frames.
    void comTJXZ_Click();
    Flag offline_connect();                                     // connected
    Status offline_handshake(int timeout_ms, uint8_t argument); // probe answered and synchronised
    Flag offline_read_capacity();                               // answered
    Flag offline_read_version();                                // answered
    void offline_download();
    Status offline_erase_all();  // answered
    Status offline_command_86(); // answered
    // Writes one board command frame (header, CRC and all) in one piece.
    void send_command_frame(uint8_t command, uint8_t argument);
    // One exchange: empties the input, sends the command frame and waits on Timer1 for the answer.
    // The answer (board_reply), or none on a time-out, a bad CRC, Stop or a reply not its own.
    std::optional<std::vector<uint8_t>> board_exchange(uint8_t command, int timeout_ms, uint8_t argument,
                                                       std::optional<uint8_t> names = std::nullopt);
    // After a board frame's answer wait: takes the receiver's frame into last_reply and returns it
    // when it is that frame's own answer (isp::own_board_reply), naming `names` in byte 3 where
    // given; none when the wait ended without a good reply, or saw a bad one as well.
    std::optional<std::vector<uint8_t>> board_reply(std::optional<uint8_t> names = std::nullopt);
    // One beep, "Operation is stop." and Stop's common end.
    void board_stop_end();
    // "Communication is failure!" and the port closed.
    void board_no_answer_end();
    // Probe cycles before a board that never answers counts as not there (tests shorten it).
    int board_probe_cycles = timing::kBoardProbeCycles;
    // The board image builders and the page's help (isp/download/board_image_steps.cpp).
    Flag offline_set_limit(); // accepted; refused after its message box
    void offline_build_config();
    void put_ascii_text(const QString &text, int32_t position);
    void offline_block_crcs();
    void offline_place_program();
    void com_TJXZ_help_Click();
    // CRC program frames to the board (isp/download/board_programming.cpp).
    Status program_range_crc(bool split, const uint8_t *image, int32_t first, int32_t last);
    Status program_block_crc(bool split, const uint8_t *image, int32_t from, int32_t to, bool retry);
    Status send_program_frame_crc(const uint8_t *image, uint32_t address, uint16_t count, bool retry);
    // The SoftICE monitor download (isp/download/softice_download.cpp).
    void comDownSoft_ICE_Click();
    void wire_board_handlers();

  protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    friend class OperationGuard;
    void build_steps();
    void build_hex_view();
    void build_pages();
    void build_page_options();
    void build_page_user_code();
    void build_page_demo();
    void build_page_test_option();
    void build_page_auto_increase();
    void build_page_offline_board();
    void build_page_store_file();
    void build_page_hardware_help();
    void build_page_soft_ice();
    void build_bottom_row_and_hidden();
    void build_timers();
    void wire_handlers();
    void unload_window();
    void finish_unload();
    // The hex view's drawing without the progress reset, and the serial number's mark in the
    // visible view (render_hex_view, VScroll1_Change and fit_hex_view share them).
    void draw_hex_rows(int32_t first, int32_t last);
    void mark_serial_in_view();

    int operation_depth_ = 0;
    bool unloaded_ = false;
    int shown_tab_ = 0;
    // What the hex view drew last: its first and last address and the rows it had room for
    // (-1: nothing drawn yet).
    int32_t hex_view_first_ = 0;
    int32_t hex_view_last_ = 0;
    int32_t hex_view_rows_ = -1;
};

} // namespace isp
