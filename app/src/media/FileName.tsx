import { Fragment } from 'react';
import { drawInParts } from '../chat/drawInParts';
import { fileNameLabel } from '../chat/links';

/**
 * A file name as a chip or a missing-file line shows it: isolated from the text around it, its
 * bidirectional and other control characters shown by their code points rather than obeyed, so a
 * name cannot show another extension than it has.
 */
export function FileName({ name }: { name: string }) {
  return (
    <bdi className="file-name">
      {fileNameLabel(name).map((piece, index) =>
        'control' in piece ? (
          <span key={index} className="bidi-control">
            {piece.control}
          </span>
        ) : (
          <Fragment key={index}>{drawInParts(piece.text)}</Fragment>
        ),
      )}
    </bdi>
  );
}
