/*
 * Runs the panel, passing the port listing as a function so that RunPanel can call it after the
 * display opens.
 */
#include "app/Panel.h"
#include "link/PortTable.h"

int main(int argc, char* argv[]) { return quintrel::RunPanel(argc, argv, quintrel::SystemPortTable); }
