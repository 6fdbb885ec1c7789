/* A DOS .COM program: one 64 KB segment, loaded at offset 100h after the
   PSP. The file holds code, constant data and data; .bss follows them in
   memory (the start-up zeroes it) and the stack grows down from the top of
   the segment, or of a smaller memory block. Nothing may need a constructor
   at run time. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.startup))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "a global needs a constructor at run time")
/* The stack's room: 4 KB, many times what the deepest call chain takes
   (a few hundred bytes; the core keeps its data in globals). The start-up
   refuses a memory block that cannot hold the program, its data and this
   room, in paragraphs of 16 bytes from the PSP on. */
__stack_room = 0x1000;
__program_paragraphs = (__bss_end + __stack_room + 15) / 16;
ASSERT(__bss_end + __stack_room <= 0x10000, "program and data leave no room for the stack")
