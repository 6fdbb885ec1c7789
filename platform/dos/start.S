// Start-up of a .COM program built by g++ -m16: DOS loads it at 100h with
// CS = DS = ES = SS and SP at the top of the segment (or of a smaller
// block), and clears nothing. First, in 8086 instructions only, two checks
// that end the program with a message: a processor older than the 386
// (the compiler's code uses the 32-bit registers; a 286 would hang on the
// first such instruction) and a memory block too small for the program, its
// data and its stack. Then zeroes .bss, makes the stack pointer's high half
// zero (the compiler's code addresses the stack through ESP), and calls
// DosStart, which never returns. Also here: the memory routines the
// compiler may call, the Ctrl-Break handler, which only sets a flag byte,
// and the critical-error handler, which fails the call. Calls only
// DosStart.
//
// The string instructions (rep movsb, stosb, cmpsb) use 16-bit addresses
// even under .code16gcc: SI, DI and CX, within the one segment.
        .code16gcc
        .section .startup, "ax"
        .globl  _start
_start:
        cld
        // FLAGS bits 12-15 stay set on an 8086 or 186 and stay clear on a
        // 286 in real mode; a 386 lets bits 12-14 be set and cleared.
        pushfw
        popw    %bx
        movw    %bx, %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      NotA386
        movw    %bx, %ax
        orw     $0x7000, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        pushw   %bx
        popfw
        testw   $0x7000, %ax
        jz      NotA386
        // The PSP's word at 2 is the segment just past the block.
        movw    2, %ax
        movw    %cs, %bx
        subw    %bx, %ax
        cmpw    $__program_paragraphs, %ax
        jb      TooLittleMemory
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movzwl  %sp, %esp
        calll   DosStart
        // DosStart ends the program itself; should it ever come back,
        // end with 255 rather than run into whatever follows.
        movw    $0x4CFF, %ax
        int     $0x21

// int 21h AH=09h writes the message up to its "$"; AH=4Ch ends with AL.
NotA386:
        movw    $NeedsA386, %dx
        movw    $0x4C82, %bx
        jmp     Refuse
TooLittleMemory:
        movw    $NeedsMemory, %dx
        movw    $0x4C84, %bx
Refuse:
        movb    $0x09, %ah
        int     $0x21
        movw    %bx, %ax
        int     $0x21

NeedsA386:
        .ascii  "ZORVAPP needs a 386 or later processor.\r\n$"
NeedsMemory:
        .ascii  "ZORVAPP needs more free memory.\r\n$"

// Ctrl-Break (int 1Bh) and Ctrl-C (int 23h): note the request and go on.
// A .COM has CS = DS, so the flag is reached through CS, whatever DS holds
// at the moment of the interrupt. For int 23h, the IRET makes DOS carry on
// with the call it was in.
        .text
        .globl  DosBreakHandler
DosBreakHandler:
        movb    $1, %cs:DosBreakFlag
        iretw

// A critical error (int 24h) fails the call instead of offering Abort, so
// DOS never ends the program past its own way out (which gives the
// Ctrl-Break vector back) and the failure reaches the error report.
        .globl  DosCriticalErrorHandler
DosCriticalErrorHandler:
        movb    $3, %al
        iretw

// void* memmove(void* to, const void* from, size_t count), memcpy and the
// rest: 32-bit cdecl arguments as g++ -m16 passes them. memcpy is memmove,
// which copies downward when the target lies above an overlapping source.
        .globl  memcpy
        .globl  memmove
memcpy:
memmove:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %edi
        movl    16(%esp), %esi
        movl    20(%esp), %ecx
        movl    %edi, %eax
        cmpl    %esi, %edi
        jbe     1f
        leal    -1(%esi,%ecx), %esi
        leal    -1(%edi,%ecx), %edi
        std
1:      rep movsb
        cld
        popl    %edi
        popl    %esi
        retl

        .globl  memset
memset:
        pushl   %edi
        movl    8(%esp), %edi
        movl    12(%esp), %eax
        movl    16(%esp), %ecx
        rep stosb
        movl    8(%esp), %eax
        popl    %edi
        retl

        .globl  memcmp
memcmp:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %esi
        movl    16(%esp), %edi
        movl    20(%esp), %ecx
        xorl    %eax, %eax
        jcxz    1f
        repe cmpsb
        je      1f
        movzbl  -1(%esi), %eax
        movzbl  -1(%edi), %edx
        subl    %edx, %eax
1:      popl    %edi
        popl    %esi
        retl

        .data
        .globl  DosBreakFlag
DosBreakFlag:
        .byte   0
