// Compiling from the editor: the compiler of the document's family is started on its file
// with the editor's link handle; its lines arrive over the link in the messages window; the
// download port is claimed from the start until the compiler's end line, or until the
// compiler ends without one.
#include "lom_frame.h"

#include "common/qt/status_parts.h"
#include "lom_text.h"
#include "lomeditor/core/compile_detect.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/process.h"

#include <QProcess>
#include <QTextBlock>
#include <QTimer>

namespace {
constexpr uint32_t IDE_INSERT_MAX = 10000;  // keys one insert request may name
constexpr size_t IDE_INSERT_VALUE = 2047;   // characters of a value taken
constexpr const char* NO_RESULT = "compiler ended without result";

std::vector<std::string> first_lines(LomDocument* d, size_t n)
{
    std::vector<std::string> out;
    for (QTextBlock b = d->edit()->document()->begin(); b.isValid() && out.size() < n; b = b.next())
        out.push_back(b.text().left(int(IDE_PORT_CHARS)).toLatin1().toStdString());
    return out;
}
}  // namespace

LomDocument* LomFrame::ide_compile_target() const
{
    for (LomDocument* d : documents())
        if (d->family > 0 && size_t(d->family) < families_.size() && !d->path().empty())
            return d;
    return nullptr;
}

void LomFrame::ide_compile()
{
    if (!ide_compile_target())
        return;
    if (!ide_save_changed(CLOSE_CONFIRM))
        return;
    LomDocument* target = ide_compile_target();
    if (!target)
        return;
    const CompilerFamily& family = families_[size_t(target->family)];
    claimed_port_ = ide_detect_download_port(first_lines(target, IDE_PORT_LINES), port_lookup_);
    compile_dir_ = path_dir_part(target->path());

    PathResult exe = family.compiler.empty()
                         ? PathResult{"", {PlatformError::NO_PROGRAM}}
                         : proc_find_program(family.compiler, settings_.exe_path);
    if (!exe.ok()) {
        claimed_port_ = 0;
        prompts().message(this, "Error",
                          QString("Compiler not found\n\"%1%2\"")
                              .arg(QString::fromStdString(settings_.exe_path),
                                   QString::fromStdString(family.compiler)),
                          IdeIcon::ERROR);
        return;
    }
    // By argument vector in the document's folder; the compiler's console output is not shown.
    auto* process = new QProcess(this);
    process->setProgram(QString::fromStdString(exe.path));
    process->setArguments({QString::fromStdString(target->path()), QString("-m%1").arg(endpoint_)});
    process->setWorkingDirectory(QString::fromStdString(compile_dir_));
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setStandardInputFile(QProcess::nullDevice());
    // The compiler reports on the editor's own link.
    if (link_) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DMS_LINK_DIR", QString::fromStdString(link_dir(*link_)));
        process->setProcessEnvironment(env);
    }
    int run = ++compile_run_;
    compile_waiting_ = true;
    connect(process, &QProcess::finished, this, [this, process, run] {
        process->deleteLater();
        // Lines the compiler posted just before it ended may still wait on the link.
        QTimer::singleShot(50, this, [this, run] { compile_ended(run); });
    });
    connect(process, &QProcess::errorOccurred, this,
            [this, process, run](QProcess::ProcessError e) {
                if (e == QProcess::FailedToStart) {
                    process->deleteLater();
                    compile_ended(run);
                }
            });
    ide_open_messages();
    process->start();
}

// The compiler has gone. Without its end line the claim is released here, so that no port
// stays claimed for good.
void LomFrame::compile_ended(int run)
{
    if (link_)
        for (int i = 0; i < 1000 && link_dispatch(*link_) > 0; ++i) {
        }
    if (run != compile_run_ || !compile_waiting_)
        return;
    compile_waiting_ = false;
    claimed_port_ = 0;
    if (messages_ && messages_->isVisible())
        messages_->add_line(std::string(NO_RESULT) + "\r\n");
    status_->app_status_text(0, NO_RESULT);
}

void LomFrame::end_of_compile(bool ready)
{
    claimed_port_ = 0;
    compile_waiting_ = false;
    if (ready && settings_.auto_close && messages_ && messages_->isVisible())
        messages_->close_window();
}

void LomFrame::ide_open_messages()
{
    if (messages_ && messages_->isVisible()) {
        messages_->raise();
        messages_->activateWindow();
        messages_->clear();
        return;
    }
    messages_ = new LomMessages(this, settings_, [this](const ErrorJump& j) { open_error(j); });
    messages_->setWindowFlag(Qt::Window, true);
    messages_->show();
}

// A file named in an error line is read against the compiler's working directory, with '\'
// as a separator and the name found without regard to case when needed.
void LomFrame::open_error(const ErrorJump& j)
{
    PathResult r = path_resolve(j.file, compile_dir_.empty() ? program_dir_ : compile_dir_);
    std::string path = r.ok() ? r.path : path_full(j.file, compile_dir_);
    ide_doc_open(path, nullptr, settings_.child_show, j.source_line);
}

void LomFrame::insert_lines(uint32_t first, uint32_t last)
{
    LomDocument* d = active_document();
    if (!d || base_name_.empty() || last < first)
        return;
    d->finish_loading();
    last = std::min(last, first + IDE_INSERT_MAX - 1);
    IniFile ini;
    if (!ini_load(ini, program_dir_ + base_name_ + ".ini") || !ini.exists)
        return;
    QTextCursor c = d->edit()->textCursor();
    c.clearSelection();
    c.movePosition(QTextCursor::StartOfBlock);
    c.beginEditBlock();
    for (uint32_t k = first;; ++k) {
        std::string value = ini_get_string(ini, "Line", std::to_string(k), "");
        if (!value.empty())
            c.insertText(lom_text_from_bytes(value.substr(0, IDE_INSERT_VALUE)) + "\n");
        if (k == last)
            break;
    }
    c.endEditBlock();
}
