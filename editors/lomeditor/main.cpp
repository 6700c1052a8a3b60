// LomEditor: the macro-file editor.
#include <QApplication>

#include "applink/app_window.h"
#include "common/qt/caret_rest.h"
#include "lom_frame.h"
#include "lomeditor/core/doc_files.h"
#include "platform/path.h"
#include "platform/qt/signal_end.h"

#include <filesystem>

int main(int argc, char** argv)
{
    // SIGTERM, SIGHUP and SIGINT end the editor as a close without a question.
    QtSignalEnd ending;
    std::vector<std::string> args(argv + 1, argv + argc);
    // A start that names files hands them to a running editor and ends; names go as full
    // paths, since the running editor has a working directory of its own.
    InstanceLock lock;
    if (Link* link = link_global()) {
        if (!args.empty()) {
            std::vector<std::string> full;
            for (const std::string& a : args)
                full.push_back(ide_canonical_path(a, std::filesystem::current_path().string()));
            AppStart s = app_single_instance(*link, IDE_INSTANCE_KEY, IDE_WINDOW_CLASS,
                                             ide_join_listed(full), PIPE_TEXT_DROP, lock);
            if (s == AppStart::HANDED_OVER)
                return 0;
        } else {
            // A start without files opens another editor; the first one takes the key.
            instance_claim(*link, IDE_INSTANCE_KEY, lock);
        }
    }
    QApplication app(argc, argv);
    CaretRest caret_rest;  // left alone, the editor draws nothing
    LomOptions options;
    options.args = std::move(args);
    std::unique_ptr<LomFrame> frame;
    ending.attach(&app, [&frame] {
        return frame && frame->close_unasked();  // none yet: still starting
    });
    frame = LomFrame::start(std::move(options));
    if (!frame)
        return 0;
    frame->show();
    return app.exec();
}
