/* The packed sample stream and the manifest text, stored as read-only data of the library.
 * DAXEN_PACKED_FILE and DAXEN_MANIFEST_FILE are the quoted paths of the two asset files.
 * The symbols are hidden so that a shared object linking this library neither exports
 * them nor reaches them through the GOT; each blob has a 64-bit size beside it. */

#define EMBED(symbol, file)                        \
    .globl symbol;                                 \
    .hidden symbol;                                \
    .type symbol, @object;                         \
    .balign 16;                                    \
symbol:                                            \
    .incbin file;                                  \
symbol##_end:                                      \
    .size symbol, symbol##_end - symbol;           \
    .byte 0;                                       \
    .globl symbol##_size;                          \
    .hidden symbol##_size;                         \
    .type symbol##_size, @object;                  \
    .balign 8;                                     \
symbol##_size:                                     \
    .quad symbol##_end - symbol;                   \
    .size symbol##_size, 8

    .section .rodata
EMBED(daxen_embedded_packed, DAXEN_PACKED_FILE)
EMBED(daxen_embedded_manifest, DAXEN_MANIFEST_FILE)

    .section .note.GNU-stack, "", @progbits
