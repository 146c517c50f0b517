// Program entry. The main window and the scheduler arrive with the program shell; until then the
// program starts its application object and ends.
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}
