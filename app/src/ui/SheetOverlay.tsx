import { useRef, type MouseEvent, type ReactNode } from 'react';

export interface SheetOverlayProps {
  /** Classes of the sheet; `sheet` is always among them. */
  extraClass?: string;
  onClose: () => void;
  children: ReactNode;
}

/**
 * A dimmed overlay over the whole window holding a bottom sheet. Only a click that both began and
 * ended on the overlay closes it: a text selection dragged from a field out onto the overlay also
 * ends in a click there, and must not throw away what was typed.
 */
export function SheetOverlay({ extraClass, onClose, children }: SheetOverlayProps) {
  const pressedInside = useRef(false);
  const onMouseDown = (event: MouseEvent) => {
    pressedInside.current = event.target !== event.currentTarget;
  };
  const onClick = (event: MouseEvent) => {
    const began = !pressedInside.current;
    pressedInside.current = false;
    if (event.target === event.currentTarget && began) onClose();
  };
  return (
    <div className="sheet-overlay" onMouseDown={onMouseDown} onClick={onClick}>
      <div className={extraClass ? `sheet ${extraClass}` : 'sheet'} onClick={(event) => event.stopPropagation()}>
        {children}
      </div>
    </div>
  );
}
