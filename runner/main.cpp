#include <QApplication>
#include <QWidget>

#include "app/root_view.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget* root = ferrolin::createRootView();
    root->resize(1320, 860);
    root->show();
    return app.exec();
}
