// A module that loads like the control module but registers no control class.
extern "C" int zv_empty_module_marker() {
    return 0;
}
