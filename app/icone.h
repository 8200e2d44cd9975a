#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

#include <future>

namespace quinzola {

// Every image of an icon file (an .ico holds one per size), in the file's order and premultiplied
// as a pixmap holds them; none when the file is missing or unreadable. Any thread.
QList<QImage> ler_imagens_do_icone(const QString& caminho);

// The window's icon, read on a thread of its own from the moment it is made: decoding the file
// (a 256-pixel PNG among its sizes) is the longest single step before the first frame, and it
// runs while the window's controls are being made. On Windows it is read when asked for.
class IconeEmLeitura {
public:
    explicit IconeEmLeitura(QString caminho);
    ~IconeEmLeitura();
    IconeEmLeitura(const IconeEmLeitura&) = delete;
    IconeEmLeitura& operator=(const IconeEmLeitura&) = delete;

    // Waits for the reading and makes the icon, the same as QIcon(caminho); null when the file
    // is missing or unreadable. On the GUI thread, once.
    QIcon icone();

private:
    QString caminho_;
    std::future<QList<QImage>> imagens_;
};

} // namespace quinzola
