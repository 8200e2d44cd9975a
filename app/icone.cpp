#include "app/icone.h"

#include <QImageReader>
#include <QPixmap>

#include <system_error>
#include <utility>

namespace quinzola {

QList<QImage> ler_imagens_do_icone(const QString& caminho) {
    QList<QImage> imagens;
    QImageReader leitor(caminho);
    QImage imagem;
    while (leitor.read(&imagem)) {
        // In the format a pixmap holds, so the UI thread makes the icon's pixmaps without
        // converting a pixel.
        imagens.append(std::move(imagem).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        if (!leitor.jumpToNextImage()) {
            break;
        }
    }
    return imagens;
}

IconeEmLeitura::IconeEmLeitura(QString caminho) : caminho_(std::move(caminho)) {
#ifndef _WIN32
    // Not on Windows: under Wine, Qt's image reader crashed on a second thread, so there the
    // icon is read when it is asked for, on the UI thread, as before.
    try {
        imagens_ = std::async(std::launch::async,
                              [caminho = caminho_] { return ler_imagens_do_icone(caminho); });
    } catch (const std::system_error&) {
        // No thread to spare: the icon is read when it is asked for.
    }
#endif
}

IconeEmLeitura::~IconeEmLeitura() {
    if (imagens_.valid()) {
        imagens_.wait();
    }
}

QIcon IconeEmLeitura::icone() {
    const QList<QImage> imagens =
        imagens_.valid() ? imagens_.get() : ler_imagens_do_icone(caminho_);
    QIcon icone;
    for (const QImage& imagem : imagens) {
        icone.addPixmap(QPixmap::fromImage(imagem));
    }
    return icone;
}

} // namespace quinzola
