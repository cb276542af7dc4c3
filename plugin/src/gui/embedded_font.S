/* The window's typeface, stored as read-only data of the library. DAXEN_GUI_FONT_FILE is the
 * quoted path of the font file; the symbols are hidden, with a 64-bit size beside the data. */

    .section .rodata
    .globl daxen_gui_font
    .hidden daxen_gui_font
    .type daxen_gui_font, @object
    .balign 16
daxen_gui_font:
    .incbin DAXEN_GUI_FONT_FILE
daxen_gui_font_end:
    .size daxen_gui_font, daxen_gui_font_end - daxen_gui_font
    .globl daxen_gui_font_size
    .hidden daxen_gui_font_size
    .type daxen_gui_font_size, @object
    .balign 8
daxen_gui_font_size:
    .quad daxen_gui_font_end - daxen_gui_font
    .size daxen_gui_font_size, 8

    .section .note.GNU-stack, "", @progbits
