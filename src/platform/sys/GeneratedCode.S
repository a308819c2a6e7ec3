// The trampoline into generated code, and its recovery path.
//
// int VelmorantEnterGeneratedCode(const void* code, void* dataBlock, uint32_t samplePosition,
//                                 uintptr_t* frame)
// Saves rbx and rbp (generated code uses both freely), keeps the stack 16-byte aligned at the
// call, leaves its stack pointer in *frame for the fault handler, and calls code with the
// sample position in ECX and the full data-block pointer in RDX. Returns 0.
//
// VelmorantGeneratedCodeRecovery is where the fault handler resumes a faulted call, with the
// stack pointer taken back from *frame: it empties the x87 stack the abandoned code may have
// left filled (keeping the control word), and returns 1 through the same epilogue.

    .intel_syntax noprefix
    .text

    .globl VelmorantEnterGeneratedCode
    .hidden VelmorantEnterGeneratedCode
    .type VelmorantEnterGeneratedCode, @function
    .globl VelmorantGeneratedCodeRecovery
    .hidden VelmorantGeneratedCodeRecovery
    .type VelmorantGeneratedCodeRecovery, @function
    .p2align 4
VelmorantEnterGeneratedCode:
    .cfi_startproc
    push rbp
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset rbp, 0
    push rbx
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset rbx, 0
    sub rsp, 8
    .cfi_adjust_cfa_offset 8
    mov [rcx], rsp
    mov rax, rdi
    mov ecx, edx
    mov rdx, rsi
    call rax
    xor eax, eax
.Lleave:
    .cfi_remember_state
    add rsp, 8
    .cfi_adjust_cfa_offset -8
    pop rbx
    .cfi_adjust_cfa_offset -8
    .cfi_restore rbx
    pop rbp
    .cfi_adjust_cfa_offset -8
    .cfi_restore rbp
    ret
    .cfi_restore_state
VelmorantGeneratedCodeRecovery:
    cld
    fnstcw [rsp]
    fninit
    fldcw [rsp]
    mov eax, 1
    jmp .Lleave
    .cfi_endproc
    .size VelmorantEnterGeneratedCode, . - VelmorantEnterGeneratedCode
    .size VelmorantGeneratedCodeRecovery, . - VelmorantGeneratedCodeRecovery

    .section .note.GNU-stack, "", @progbits
